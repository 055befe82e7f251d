// The clock window and its timer: created hidden, cut to its circle, shown, moved,
// painted, and ticked by a one-shot timer.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/types.h"
#include "platform/form_events.h"

namespace velmora {

// Outer and client sizes of the clock window, frame and caption included in the outer.
struct TFormSize {
  friend bool operator==(const TFormSize&, const TFormSize&) = default;
  int Width = 0;
  int Height = 0;
  int ClientWidth = 0;
  int ClientHeight = 0;
};

class IClockWindow {
 public:
  virtual ~IClockWindow() = default;

  // Creates the clock window hidden, topmost, a tool window owned by the application
  // window, with the given client size and caption. Events go to `events`. The size is
  // the clock's own, at scale 1: the backend makes the client area that size times the
  // scale of the monitor the window lands on (rounded as the system rounds a window).
  virtual void CreateForm(TFormEvents& events, const std::string& caption, int left, int top,
                          int clientWidth, int clientHeight) = 0;
  // In the system's window coordinates, the ones MoveForm, FormPosition and
  // VirtualDesktopSize use.
  virtual TFormSize FormSize() const = 0;
  // The same sizes in the device's pixels, the ones the face is composed and the circle
  // cut at. The same as FormSize where window coordinates are device pixels (Windows,
  // aware of each monitor's scale); FormSize times the device pixel ratio on Qt.
  virtual TFormSize FormDeviceSize() const = 0;
  // The display scale of the monitor the window is on: device pixels per pixel of the
  // clock's own size (the monitor's dots per inch / 96). A change raises OnScaleChanged.
  virtual double FormScale() const = 0;
  // Region box in device pixels of the window (caption and frame counted in), right and
  // bottom excluded.
  virtual void SetFormEllipticRegion(const TRect& box) = 0;
  virtual void MoveForm(int left, int top) = 0;
  // Show: visible and to the front of the topmost windows. Hide: invisible.
  virtual void ShowForm() = 0;
  virtual void HideForm() = 0;
  virtual bool FormVisible() const = 0;
  // Whether a paint now can be seen: not while the window is hidden, nor while the
  // system says no part of it is on the screen (wholly covered by other windows). When
  // it can be seen again the backend has it painted whole, as for an exposure.
  virtual bool FormSeen() const = 0;
  // The window's own background colour, shown where no dial covers the client area.
  virtual TColor FormColor() const = 0;
  // Paints the whole client area now (OnPaint before returning) if the window is shown.
  virtual void RepaintForm() = 0;
  // Paints the boxes `changed` (device pixels of the client area) now, OnPaint before
  // returning, if the window is shown; the face outside them is on the screen already.
  virtual void RepaintFormArea(std::span<const TRect> changed) = 0;
  // Marks the client area for a paint soon.
  virtual void InvalidateForm() = 0;
  // Size of the whole virtual desktop, all monitors.
  virtual TPoint VirtualDesktopSize() const = 0;

  // The timer: one shot, re-armed by each tick; a new arm replaces a pending one. The
  // delay is in microseconds, to the tick boundary: a backend comes as close to it as
  // its system's timers allow, never before it. When
  // the system gives no timer this throws "Not enough timers available" and keeps the
  // request: the backend tries again on its own until the system gives one, so the
  // tick still comes though nothing else reaches the clock.
  virtual void ArmTimer(std::uint32_t delayUs) = 0;
};

}  // namespace velmora
