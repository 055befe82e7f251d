// What the X display shows, asked of the observer (tests/linux/observer.py) that the
// harness runs beside the driver on the same display. From inside the prefix the screen
// is Wine's idea of it; a Wine virtual desktop, a window manager's frames and its moves
// lie between that and what a user sees, and the X side sees past them.
#pragma once

#include "tests/wine/driver_windows.h"

#include <optional>
#include <string>

#include "tests/wine/screen.h"

namespace velmora_driver {

// The X window Wine shows `w` in; nothing for a window it has not put on the X server.
std::optional<unsigned long> XWindowOf(HWND w);

// What the screen shows over the window's client area, the pixels a user sees; nothing
// when the observer cannot tell, and CaptureError() says why.
std::optional<Image> CaptureClient(HWND w);

const std::string& CaptureError();

}  // namespace velmora_driver
