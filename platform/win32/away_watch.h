// Whether anyone can see the desktop the clock is on, as the system's notices say: not
// while the session is locked or disconnected, nor while the display is off. The clock
// stops painting meanwhile and paints its whole face when someone can see it again.
#pragma once

#include "platform/win32/windows_api.h"

namespace velmora::win32 {

class TAwayWatch {
 public:
  enum class TChange { None, Away, Back };

  TAwayWatch() = default;
  ~TAwayWatch();
  TAwayWatch(const TAwayWatch&) = delete;
  TAwayWatch& operator=(const TAwayWatch&) = delete;

  // Asks the system to tell `window` of the session's and the display's changes; the
  // system then tells it the display's state at once. Best effort: a system that
  // tells nothing leaves the clock painting as ever.
  void Attach(HWND window);
  // Before the window goes: the system is told to stop.
  void Detach();
  // A message to that window: whether it turned the desktop unseen or seen again.
  // `handled` is set for a notice of these, which the window answers with TRUE.
  TChange Read(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
  bool Away() const { return locked_ || disconnected_ || display_off_; }

 private:
  HWND window_ = nullptr;
  bool session_notices_ = false;  // registered, to be unregistered
  HPOWERNOTIFY display_notices_ = nullptr;
  bool locked_ = false;
  bool disconnected_ = false;
  bool display_off_ = false;
};

}  // namespace velmora::win32
