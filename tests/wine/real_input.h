// Real pointer clicks and keys, made by xdotool through the X server as a user's hand
// makes them: they pass the window manager and Wine's own X event handling, which
// posted messages skip. Under Wine a Windows program can start a Unix program.
#pragma once

#include "tests/wine/driver_windows.h"

#include <optional>
#include <string>

namespace velmora_driver {

// Runs xdotool with `args` and waits for it; an error text, empty on success.
std::string Xdotool(const std::string& args);

// The X window that has the input focus, as the X server says; nothing when xdotool
// cannot tell (no focus, or a failure).
std::optional<unsigned long> XInputFocus();

// The middle of the clock's icon in Wine's own notification area ("Wine System Tray"),
// in screen pixels; nothing when there is no such window.
std::optional<POINT> TrayIconPoint();

}  // namespace velmora_driver
