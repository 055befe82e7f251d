// While one of the program's modal boxes or dialogs is open, the clock takes no input
// and gives up its topmost place, so the box can come above it. Scopes nest: only the
// outermost one changes and restores the windows.
#pragma once

#include "platform/win32/windows_api.h"

namespace velmora::win32 {

class TModalScope {
 public:
  // Either window may be null (the clock window does not exist yet during start-up).
  TModalScope(HWND application, HWND form);
  ~TModalScope();
  TModalScope(const TModalScope&) = delete;
  TModalScope& operator=(const TModalScope&) = delete;

  // True while any scope is open on this thread.
  static bool Active() { return depth_ > 0; }

  // The box or dialog the user can work with now: the frontmost shown and enabled
  // window of this thread other than the clock and the application window (a modal
  // window's owners are disabled, so that is the innermost one). Null when no scope
  // is open or it has no window yet.
  static HWND OpenWindow();
  // Brings that window to the front and gives it the keyboard; false when there is
  // none.
  static bool BringOpenWindowToFront();

 private:
  HWND application_;
  HWND form_;
  bool outermost_;
  bool application_was_enabled_ = false;
  bool form_was_enabled_ = false;
  bool form_was_topmost_ = false;
  static inline thread_local int depth_ = 0;
  static inline thread_local const TModalScope* outermost_scope_ = nullptr;
};

}  // namespace velmora::win32
