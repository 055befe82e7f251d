// The picture dialog's "Show larger" view.
#pragma once

#include "platform/win32/windows_api.h"

#include "platform/win32/preview_picture.h"

namespace velmora::win32 {

// Shows the picture in a modal window of its own, closed by a click, Esc or its close
// box. An error inside the view closes it and is thrown from here as EVelmoraError.
void ShowLargeView(HWND owner, const TPreviewPicture& picture);

}  // namespace velmora::win32
