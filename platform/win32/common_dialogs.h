// The system's common dialogs, loaded when a dialog first opens. Linking comdlg32
// loads it and what it drags in (the shell's and the common controls' libraries) at
// start, several MiB of private memory for dialogs that most runs never open.
#pragma once

#include "platform/win32/windows_api.h"

#include <commdlg.h>

namespace velmora::win32::comdlg {

// ChooseColorW, GetOpenFileNameW and CommDlgExtendedError from comdlg32.dll. When the
// library cannot be loaded the dialogs answer FALSE and the error is
// CDERR_INITIALIZATION.
BOOL PickColor(CHOOSECOLORW* cc);
BOOL OpenFileName(OPENFILENAMEW* ofn);
DWORD ExtendedError();

}  // namespace velmora::win32::comdlg
