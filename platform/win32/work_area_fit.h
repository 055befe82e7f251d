// Keeping the clock and its open boxes on the screen when the monitors or the work
// area change.
#pragma once

#include "platform/win32/windows_api.h"

namespace velmora::win32 {

// Moves every shown top-level window of this thread, and `always` even while it is
// hidden in the tray, that is no longer wholly inside a monitor's work area the least
// distance that puts it inside the nearest one.
void KeepThreadWindowsInWorkArea(HWND always);

}  // namespace velmora::win32
