// What the backend reports to the clock window: paints, ticks, tray clicks, menu
// choices, close, minimise and a new taskbar. Called from the backend's dispatch.
#pragma once

#include <cstdint>

#include "core/bitmap.h"

namespace velmora {

// The clock window's side of the conversation: the backend calls these from its
// message dispatch. Errors thrown out of them are the caller's to report.
class TFormEvents {
 public:
  virtual ~TFormEvents() = default;
  // Compose the client area into `surface` (client-sized, pre-filled with the
  // window's background colour).
  virtual void OnPaint(TBitmap& surface) = 0;
  virtual void OnTimer() = 0;
  virtual void OnTrayCallback(std::uint32_t wParam, std::uint32_t lParam) = 0;
  // The menu has closed and item `index` (0-based) was chosen.
  virtual void OnMenuCommand(int index) = 0;
  // The window was asked to close (close command, Alt+F4, WM_CLOSE from outside).
  virtual void OnClose() = 0;
  // The application has just been minimised.
  virtual void OnMinimize() = 0;
  // The desktop shell created its taskbar anew (Explorer restarted).
  virtual void OnTaskbarCreated() = 0;
};

}  // namespace velmora
