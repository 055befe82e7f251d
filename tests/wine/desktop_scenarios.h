// Scenarios played with real X input and real screen changes: a double click on the
// tray icon, a click on the face then Alt+F4, a quick click on the face, the work area
// shrinking under the clock and its box, a full-screen window in front of the clock,
// and under a window manager the tray menu after a box closed with Enter and the clock
// iconified by it. Also the keyboard's notices of the icon, which Wine's tray cannot make.
#pragma once

#include <string>

namespace velmora_driver {

int DoubleClick(const std::wstring& exe, const std::wstring& dir);
int ClickThenAltF4(const std::wstring& exe, const std::wstring& dir);
int ScreenShrink(const std::wstring& exe, const std::wstring& dir);
int MenuAfterBox(const std::wstring& exe, const std::wstring& dir, int rounds);
int FullScreen(const std::wstring& exe, const std::wstring& dir);
int TrayKeys(const std::wstring& exe, const std::wstring& dir);
int Iconify(const std::wstring& exe, const std::wstring& dir);
int QuickFaceClick(const std::wstring& exe, const std::wstring& dir);

}  // namespace velmora_driver
