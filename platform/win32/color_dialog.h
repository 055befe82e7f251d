// The colour dialog on Win32.
#pragma once

#include "platform/dialogs.h"
#include "platform/win32/windows_api.h"

namespace velmora::win32 {

// The system colour dialog in its basic form, with the button for custom colours
// available, centred on the screen that holds `clock`. Opens with state.Color
// selected. On confirm, writes the chosen colour and the 16 custom colours back and
// returns true; on cancel, or when the dialog cannot open, changes nothing and
// returns false.
bool RunColorDialog(HWND owner, HWND clock, TColorDialogState& state);

}  // namespace velmora::win32
