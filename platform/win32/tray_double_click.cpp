#include "platform/win32/tray_double_click.h"

#include <cstdlib>

namespace velmora::win32 {
namespace {

// The menu being watched on this thread; menus run one at a time, but a box opened
// from a nested loop must not see an outer menu's state.
thread_local TTrayDoubleClick* g_watched = nullptr;

}  // namespace

TTrayDoubleClick::TTrayDoubleClick(TPoint openedAt)
    : opened_at_(openedAt), opened_tick_(GetTickCount()), outer_(g_watched) {
  // Trap: the menu's loop hands every message to WH_MSGFILTER (code MSGF_MENU) before
  // it acts on it; nothing else sees the presses a tracked menu has captured.
  hook_ = SetWindowsHookExW(WH_MSGFILTER, &MenuFilter, nullptr, GetCurrentThreadId());
  g_watched = this;
}

TTrayDoubleClick::~TTrayDoubleClick() {
  g_watched = outer_;
  if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
}

bool TTrayDoubleClick::IsSecondPress(DWORD time, POINT at) const {
  // The opening press came a little before its notification, so the time counted
  // from the notification errs towards a double click. Trap: the two times are tick
  // counts that wrap; only their difference means anything.
  const auto elapsed = static_cast<LONG>(time - opened_tick_);
  if (elapsed > static_cast<LONG>(GetDoubleClickTime())) return false;
  // The system's double-click rectangle is centred on the first press.
  return std::abs(at.x - opened_at_.X) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
         std::abs(at.y - opened_at_.Y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
}

void TTrayDoubleClick::CloseForDoubleClick() {
  double_clicked_ = true;
  closed_here_ = true;
  EndMenu();
}

LRESULT CALLBACK TTrayDoubleClick::MenuFilter(int code, WPARAM wParam, LPARAM lParam) {
  TTrayDoubleClick* watched = g_watched;
  if (code != MSGF_MENU || watched == nullptr) return CallNextHookEx(nullptr, code, wParam, lParam);
  if (watched->close_pending_) {
    watched->close_pending_ = false;
    EndMenu();
  }
  const MSG& msg = *reinterpret_cast<const MSG*>(lParam);
  const UINT m = msg.message;
  const bool any_press = m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN ||
                         m == WM_XBUTTONDOWN || m == WM_NCLBUTTONDOWN || m == WM_NCRBUTTONDOWN ||
                         m == WM_NCMBUTTONDOWN || m == WM_NCXBUTTONDOWN;
  if (any_press || m == WM_KEYDOWN || m == WM_SYSKEYDOWN) watched->user_acted_ = true;
  if (!watched->double_clicked_) {
    const bool press = m == WM_LBUTTONDOWN || m == WM_NCLBUTTONDOWN || m == WM_LBUTTONDBLCLK ||
                       m == WM_NCLBUTTONDBLCLK;
    // Wherever it lands (the menu opens with its corner at the first press, so the
    // second one often falls on the menu's border): within the double-click time and
    // distance it is the double click's second press, not a choice in the menu.
    if (press && watched->IsSecondPress(msg.time, msg.pt)) {
      watched->CloseForDoubleClick();
      return 1;  // taken: the menu does not act on it
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

bool TTrayDoubleClick::MenuUp() {
  return g_watched != nullptr;
}

bool TTrayDoubleClick::TakeTrayCallback(UINT mouseCode, HWND owner) {
  if (g_watched == nullptr) return false;
  if (mouseCode == WM_LBUTTONDBLCLK) {
    // The shell's own double-click notification: the shell shows the clock, and the
    // menu the first press opened must go.
    g_watched->CloseSoon(owner);
    return false;
  }
  if (mouseCode != WM_LBUTTONDOWN) return false;
  POINT at{};
  GetCursorPos(&at);
  // A press on the icon closes its open menu, as one elsewhere does.
  if (g_watched->IsSecondPress(GetTickCount(), at)) g_watched->double_clicked_ = true;
  g_watched->CloseSoon(owner);
  return true;
}

void TTrayDoubleClick::CloseSoon(HWND owner) {
  // Trap: the notification can arrive while the menu is still being set up (its
  // set-up handles messages sent from other threads), when EndMenu finds no menu to
  // end. The menu's loop ends it at its next message instead, and this is one.
  close_pending_ = true;
  closed_here_ = true;
  PostMessageW(owner, WM_NULL, 0, 0);
}

}  // namespace velmora::win32
