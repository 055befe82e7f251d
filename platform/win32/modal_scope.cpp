#include "platform/win32/modal_scope.h"

namespace velmora::win32 {

namespace {

constexpr UINT kZOrderOnly = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER;

bool IsTopmost(HWND hwnd) {
  return (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

}  // namespace

TModalScope::TModalScope(HWND application, HWND form)
    : application_(application), form_(form), outermost_(depth_ == 0) {
  ++depth_;
  if (!outermost_) return;
  outermost_scope_ = this;
  // Trap: EnableWindow returns whether the window WAS disabled, not success.
  if (application_ != nullptr) application_was_enabled_ = !EnableWindow(application_, FALSE);
  if (form_ != nullptr) {
    form_was_enabled_ = !EnableWindow(form_, FALSE);
    form_was_topmost_ = IsTopmost(form_);
    // A topmost clock would cover the box, which is not topmost. Taking the state
    // away puts the clock at the top of the ordinary band, and the box, created
    // and activated after this, comes above it.
    if (form_was_topmost_) SetWindowPos(form_, HWND_NOTOPMOST, 0, 0, 0, 0, kZOrderOnly);
  }
}

TModalScope::~TModalScope() {
  --depth_;
  if (!outermost_) return;
  outermost_scope_ = nullptr;
  // Restore only what this scope changed: a window that was already disabled (by a
  // box the system opened on its own) stays so.
  if (application_ != nullptr && application_was_enabled_) EnableWindow(application_, TRUE);
  if (form_ != nullptr) {
    if (form_was_enabled_) EnableWindow(form_, TRUE);
    if (form_was_topmost_) SetWindowPos(form_, HWND_TOPMOST, 0, 0, 0, 0, kZOrderOnly);
  }
}

}  // namespace velmora::win32

namespace velmora::win32 {

HWND TModalScope::OpenWindow() {
  const TModalScope* scope = outermost_scope_;
  if (scope == nullptr) return nullptr;
  const DWORD thread = GetCurrentThreadId();
  for (HWND w = GetTopWindow(nullptr); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w == scope->form_ || w == scope->application_) continue;
    if (GetWindowThreadProcessId(w, nullptr) != thread) continue;
    if (IsWindowVisible(w) && IsWindowEnabled(w)) return w;
  }
  return nullptr;
}

bool TModalScope::BringOpenWindowToFront() {
  HWND open = OpenWindow();
  if (open == nullptr) return false;
  // Trap: SetForegroundWindow alone may only flash the window when another program
  // is in front; BringWindowToTop still orders it above the clock.
  SetForegroundWindow(open);
  BringWindowToTop(open);
  // Activating the box may also reorder the other windows of its owner, the clock
  // among them: the clock is put right beneath the box, whatever came of that.
  if (const TModalScope* scope = outermost_scope_; scope != nullptr && scope->form_ != nullptr) {
    SetWindowPos(scope->form_, open, 0, 0, 0, 0, kZOrderOnly);
  }
  return true;
}

}  // namespace velmora::win32
