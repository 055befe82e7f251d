// When the clock steps out of the always-on-top band: while the window the user works
// in (the foreground window on Windows, the active window of an X11 window manager)
// fills the clock's whole monitor, as a video, a game or slides do, the clock goes
// beneath it, as a taskbar does; when that ends it is always on top again. Plain values
// only, so each backend feeds it what its system says and the native tests reach it.
#pragma once

namespace velmora {

// A rectangle in screen pixels, right and bottom excluded (a RECT's values).
struct TScreenBox {
  long Left = 0;
  long Top = 0;
  long Right = 0;
  long Bottom = 0;
};

// What the clock knows of the window the user works in at one look.
struct TForegroundLook {
  bool Exists = false;      // there is such a window at all, and it is shown
  bool Shell = false;       // it is the desktop or the shell's own window (a panel)
  TScreenBox Client;        // its client area on the screen, without the frame
  bool BelowClock = false;  // it is stacked beneath the clock
};

// True when `area` covers the whole of `monitor` (an empty monitor is never covered).
bool CoversMonitor(const TScreenBox& area, const TScreenBox& monitor);

enum class TBandMove {
  Stay,       // the clock is where it belongs
  Topmost,    // back into the always-on-top band
  StepAside,  // out of the band, beneath the foreground window
};

// What the clock on `monitor` (its monitor's whole area, not the work area) does now.
// While one of its modal boxes is open the box's scope owns the clock's band, so
// nothing moves.
TBandMove BandMoveFor(const TForegroundLook& foreground, const TScreenBox& monitor, bool topmost,
                      bool modalOpen);

}  // namespace velmora
