// Real pointer clicks and keys, made by xdotool through the X server as a user's hand
// makes them: they pass the window manager and Wine's own X event handling, which
// posted messages skip. Under Wine a Windows program can start a Unix program.
#pragma once

#include "tests/wine/driver_windows.h"

#include <optional>
#include <string>
#include <vector>

namespace velmora_driver {

// Runs xdotool with `args` and waits for it; an error text, empty on success.
std::string Xdotool(const std::string& args);

// The X window that has the input focus, as the X server says; nothing when xdotool
// cannot tell (no focus, or a failure).
std::optional<unsigned long> XInputFocus();

// What `xprop -id <id> <properties>` prints; nothing when it fails.
std::optional<std::string> XProperties(unsigned long id, const std::string& properties);

// Where the X server has the X window `id` (its top-left corner on the screen, as
// xwininfo reports it); nothing when that fails. Trap (Wine under a window manager):
// a move the window manager makes on its own can reach the X window long before, or
// without ever, reaching the program's idea of where its window is.
std::optional<POINT> XWindowPlace(unsigned long id);

// The X windows named exactly `name` that are on the screen (xdotool search
// --onlyvisible); nothing when xdotool fails.
std::optional<std::vector<unsigned long>> VisibleXWindowsNamed(const std::string& name);

// The middle of the clock's icon in Wine's own notification area ("Wine System Tray"),
// in screen pixels; nothing when there is no such window.
std::optional<POINT> TrayIconPoint();

}  // namespace velmora_driver
