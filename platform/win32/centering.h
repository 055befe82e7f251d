// Places the program's boxes and dialogs on the screen that holds the clock. Their
// owner, the application window, has no size and sits at the primary screen's centre,
// so a dialog that places itself by its owner would open with its top-left corner
// there, half off a small screen.
#pragma once

#include "platform/win32/windows_api.h"

namespace velmora::win32 {

// Where a window of `width` x `height` goes: centred on `area`, then moved inside it
// where it would stick out (its top-left corner stays inside when it is larger).
RECT CenteredInside(const RECT& area, int width, int height);

// Moves `box` to the centre of the work area of the screen that holds `clock` (the
// primary screen when there is no clock window yet), wholly inside that area; a box
// the user may size that is larger than the area is first made the area's size.
void PlaceOnClockScreen(HWND box, HWND clock);

// Moves `box` only as far as needed to lie wholly inside that work area: for a dialog
// that has grown after it was placed.
void KeepOnClockScreen(HWND box, HWND clock);

// While it lives, the first dialog-class window activated on this thread is placed
// with PlaceOnClockScreen; for a box that places itself (the system's message box
// picks its own place before it is shown). Scopes nest.
class TCenterNextDialog {
 public:
  explicit TCenterNextDialog(HWND clock);
  ~TCenterNextDialog();
  TCenterNextDialog(const TCenterNextDialog&) = delete;
  TCenterNextDialog& operator=(const TCenterNextDialog&) = delete;

  HWND Clock() const { return clock_; }
  bool Hooked() const { return hook_ != nullptr; }
  // Called by the hook once it has placed its window: no later window is touched.
  void Unhook();

 private:
  HHOOK hook_ = nullptr;
  HWND clock_;
  TCenterNextDialog* outer_;
};

}  // namespace velmora::win32
