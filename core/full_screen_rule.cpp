#include "core/full_screen_rule.h"

namespace velmora {

bool CoversMonitor(const TScreenBox& area, const TScreenBox& monitor) {
  if (monitor.Right <= monitor.Left || monitor.Bottom <= monitor.Top) return false;
  return area.Left <= monitor.Left && area.Top <= monitor.Top && area.Right >= monitor.Right &&
         area.Bottom >= monitor.Bottom;
}

TBandMove BandMoveFor(const TForegroundLook& foreground, const TScreenBox& monitor, bool topmost,
                      bool modalOpen) {
  if (modalOpen) return TBandMove::Stay;
  // The client area, not the window's outline: a maximised window's frame hangs past
  // the monitor's edges on every side but the taskbar's, and a monitor without a
  // taskbar would then count it as full screen. A full-screen program's client area
  // is the whole monitor, with or without a caption pushed off the screen.
  const bool full_screen =
      foreground.Exists && !foreground.Shell && CoversMonitor(foreground.Client, monitor);
  // Out of the band but still above it: the full-screen window came to the front
  // after the clock stepped aside and did not rise (its activation is its own
  // thread's, later than the notice of the change), so the clock goes beneath again.
  if (full_screen) {
    return topmost || foreground.BelowClock ? TBandMove::StepAside : TBandMove::Stay;
  }
  return topmost ? TBandMove::Stay : TBandMove::Topmost;
}

}  // namespace velmora
