// The customisation commands' dialogs on Win32: the colour dialog, the picture-open
// dialog with its preview panel, and the centred message box. The backend's
// IPlatform::ExecuteColorDialog / ExecuteOpenPictureDialog / ShowMessage call these.
// Each is modal on the calling (user-interface) thread; the caller's message-driven
// work (timers, paints) goes on inside the dialog's own message loop.
#pragma once

#include <string>

#include "platform/platform.h"
#include "platform/win32/windows_api.h"

namespace velmora::win32 {

// The system colour dialog in its basic form, with the button for custom colours
// available. Opens with state.Color selected. On confirm, writes the chosen colour and
// the 16 custom colours back and returns true; on cancel, or when the dialog cannot
// open, changes nothing and returns false.
bool RunColorDialog(HWND owner, TColorDialogState& state);

// The system open-file dialog (explorer style, resizable, read-only box hidden, the
// file not required to exist) with state.Filter as its list of file types, entry
// state.FilterIndex selected and state.FileName as the name it starts with, plus a
// preview panel beside the file list. On confirm, writes the full path and the filter
// entry in use back and returns true; on cancel or failure returns false and changes
// nothing.
bool RunOpenPictureDialog(HWND owner, TOpenPictureDialogState& state);

// A message box with `caption` and `text`, no icon, one OK button, centred on the
// screen that holds `owner` (the primary screen without one). Returns when closed.
void ShowCenteredMessage(HWND owner, const std::wstring& caption, const std::wstring& text);

}  // namespace velmora::win32
