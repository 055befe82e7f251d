// Centres a box that places itself: the system's message box picks its own place
// before it is shown, so it is moved by a hook at its activation.
#pragma once

#include "platform/win32/windows_api.h"

namespace velmora::win32 {

// Moves `box` to the centre of the screen that holds `owner` (the primary screen
// without one).
void CenterOnScreen(HWND box, HWND owner);

// While it lives, the first dialog-class window activated on this thread is centred
// on the screen that holds `owner`. Scopes nest.
class TCenterNextDialog {
 public:
  explicit TCenterNextDialog(HWND owner);
  ~TCenterNextDialog();
  TCenterNextDialog(const TCenterNextDialog&) = delete;
  TCenterNextDialog& operator=(const TCenterNextDialog&) = delete;

  HWND Owner() const { return owner_; }
  bool Hooked() const { return hook_ != nullptr; }
  // Called by the hook once it has centred its window: no later window is touched.
  void Unhook();

 private:
  HHOOK hook_ = nullptr;
  HWND owner_;
  TCenterNextDialog* outer_;
};

}  // namespace velmora::win32
