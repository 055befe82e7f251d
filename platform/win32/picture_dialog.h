// The picture-open dialog on Win32, with its preview panel.
#pragma once

#include "platform/dialogs.h"
#include "platform/win32/windows_api.h"

namespace velmora::win32 {

// The system open-file dialog (explorer style, resizable, read-only box hidden, the
// file not required to exist) with state.Filter as its list of file types, entry
// state.FilterIndex selected and state.FileName as the name it starts with, plus a
// preview panel beside the file list, centred on the screen that holds `clock`, the
// keyboard in the file name box. On confirm, writes the full path and the filter
// entry in use back and returns true; on cancel or failure returns false and changes
// nothing.
bool RunOpenPictureDialog(HWND owner, HWND clock, TOpenPictureDialogState& state);

}  // namespace velmora::win32
