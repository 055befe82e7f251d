// What the backend reports to the clock window: paints, ticks, tray clicks, menu
// choices, close, minimise, a tray that came or went, and a new display scale. Called
// from the backend's dispatch.
#pragma once

#include <span>

#include "core/bitmap.h"
#include "core/types.h"

namespace velmora {

// The screen side of one paint of the clock window, handed to the shell for the length
// of the paint.
class TPaintTarget {
 public:
  // The client area in the device's pixels: the size the composed surface must have.
  // A face composed at this size is shown pixel for pixel, never scaled by the system.
  virtual TPoint DeviceSize() const = 0;
  // Puts the boxes `changed` of `frame` (DeviceSize, top row first, in the device's
  // pixel order: ToDevicePixel) on the screen, and whatever else of it this paint has
  // to cover (an area just uncovered); the rest of the screen already shows the frame.
  // Each box goes up in one piece, so the face never shows half drawn. May throw;
  // nothing of it shows then.
  virtual void Present(const TBitmap& frame, std::span<const TRect> changed) = 0;

 protected:
  ~TPaintTarget() = default;
};

// The clock window's side of the conversation: the backend calls these from its
// message dispatch. Errors thrown out of them are the caller's to report.
class TFormEvents {
 public:
  virtual ~TFormEvents() = default;
  // Composes the whole client area and presents it to `target`. Never throws: a
  // failure is the shell's to report, once the paint has ended.
  virtual void OnPaint(TPaintTarget& target) noexcept = 0;
  virtual void OnTimer() = 0;
  // A press on the tray icon: the menu opens.
  virtual void OnTrayClick() = 0;
  // A double click on the tray icon: the clock shows.
  virtual void OnTrayDoubleClick() = 0;
  // The menu has closed and item `index` (0-based) was chosen.
  virtual void OnMenuCommand(int index) = 0;
  // The window was asked to close (close command, Alt+F4, WM_CLOSE from outside).
  virtual void OnClose() = 0;
  // The application has just been minimised.
  virtual void OnMinimize() = 0;
  // A tray is there that may not hold the icon: the desktop built its taskbar anew
  // (Explorer restarted), or a panel started after the clock or came back.
  virtual void OnTrayAppeared() = 0;
  // The tray that held the icon went away (the panel ended): nothing leads back to a
  // hidden clock until a tray appears again.
  virtual void OnTrayGone() = 0;
  // The window's display scale or device size changed: it was moved to a monitor of
  // another scale, or the scale was changed. The backend has already given the window
  // its new size; FormDeviceSize and FormScale answer the new values.
  virtual void OnScaleChanged() = 0;
};

}  // namespace velmora
