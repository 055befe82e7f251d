// The windows of a process: finding the clock, its boxes and its menu by class and
// process, and naming them in a failure line.
#pragma once

#include "tests/wine/driver_windows.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/wine/driver_basics.h"

namespace velmora_driver {

DWORD WindowPid(HWND w);

std::wstring ClassOf(HWND w);

std::wstring TextOf(HWND w);

std::vector<HWND> TopLevelWindows(DWORD pid, bool visible_only);

std::vector<HWND> Children(HWND parent);

// The clock window: the process's top-level window captioned "Velmora" with a caption
// bar (the application window carries the same caption but no WS_CAPTION).
HWND FindClockWindow(DWORD pid);

HWND FindVisible(DWORD pid, const wchar_t* cls);

// Visible top-level windows that cover any pixels: the application window may be
// "shown" with no size at all, which the user cannot see.
std::vector<HWND> SeenWindows(DWORD pid);

std::string WindowList(const std::vector<HWND>& ws);

HWND FindMenuWindow(DWORD pid);
HWND FindBox(DWORD pid);

}  // namespace velmora_driver
