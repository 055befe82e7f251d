// Scenarios played with real X input and real screen changes: a double click on the
// tray icon, a click on the face then Alt+F4, the work area shrinking under the clock
// and its box, the tray menu after a box closed with Enter under a window manager, and
// a full-screen window in front of the clock.
#pragma once

#include <string>

namespace velmora_driver {

int DoubleClick(const std::wstring& exe, const std::wstring& dir);
int ClickThenAltF4(const std::wstring& exe, const std::wstring& dir);
int ScreenShrink(const std::wstring& exe, const std::wstring& dir);
int MenuAfterBox(const std::wstring& exe, const std::wstring& dir, int rounds);
int FullScreen(const std::wstring& exe, const std::wstring& dir);

}  // namespace velmora_driver
