// The program's message boxes: the error box and the centred message box.
#pragma once

#include <string>

#include "platform/win32/windows_api.h"

namespace velmora::win32 {

// The error box: `text` under `caption` with the error icon and one OK button.
void ShowErrorMessage(HWND owner, const std::wstring& caption, const std::wstring& text);

// A message box with `caption` and `text`, no icon, one OK button, centred on the
// screen that holds `owner` (the primary screen without one). Returns when closed.
void ShowCenteredMessage(HWND owner, const std::wstring& caption, const std::wstring& text);

}  // namespace velmora::win32
