#include "platform/win32/full_screen_band.h"

#include "core/full_screen_rule.h"
#include "platform/win32/modal_scope.h"

namespace velmora::win32 {
namespace {

constexpr UINT kZOrderOnly = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER;

bool IsTopmost(HWND hwnd) {
  return (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

TScreenBox BoxOf(const RECT& r) {
  return {r.left, r.top, r.right, r.bottom};
}

// The desktop behind every window: Explorer's Progman, or the WorkerW it puts the
// wallpaper in; both cover the monitor and are in front whenever the user clicks
// the desktop.
bool IsShellWindow(HWND hwnd) {
  if (hwnd == GetDesktopWindow() || hwnd == GetShellWindow()) return true;
  wchar_t name[16] = {};
  GetClassNameW(hwnd, name, 16);
  return lstrcmpW(name, L"Progman") == 0 || lstrcmpW(name, L"WorkerW") == 0;
}

// Whether `window` is stacked beneath `form`: not found among the windows above it.
bool Beneath(HWND window, HWND form) {
  for (HWND w = GetWindow(form, GW_HWNDPREV); w != nullptr; w = GetWindow(w, GW_HWNDPREV)) {
    if (w == window) return false;
  }
  return true;
}

TForegroundLook LookAt(HWND foreground, HWND form) {
  TForegroundLook look;
  if (foreground == nullptr || IsIconic(foreground) || !IsWindowVisible(foreground)) return look;
  look.Exists = true;
  look.Shell = IsShellWindow(foreground);
  RECT client{};
  GetClientRect(foreground, &client);
  MapWindowPoints(foreground, nullptr, reinterpret_cast<POINT*>(&client), 2);
  look.Client = BoxOf(client);
  look.BelowClock = Beneath(foreground, form);
  return look;
}

}  // namespace

TFullScreenBand::~TFullScreenBand() {
  if (hook_ != nullptr) UnhookWinEvent(hook_);
  if (attached_ == this) attached_ = nullptr;
}

void TFullScreenBand::Attach(HWND form) {
  form_ = form;
  attached_ = this;
  // Out of context: the notice comes through this thread's message loop, so nothing
  // runs inside another program and no thread waits for one. A system without the
  // notice (the hook refused) still has the tick.
  hook_ = SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr,
                          &TFullScreenBand::OnForegroundChanged, 0, 0, WINEVENT_OUTOFCONTEXT);
}

void CALLBACK TFullScreenBand::OnForegroundChanged(HWINEVENTHOOK /*hook*/, DWORD /*event*/,
                                                   HWND /*hwnd*/, LONG /*object*/, LONG /*child*/,
                                                   DWORD /*thread*/, DWORD /*time*/) {
  if (attached_ != nullptr) attached_->Check();
}

void TFullScreenBand::OwnProgramActive(bool active) {
  own_active_ = active;
  // Another program's window is coming to the front: look now, and again at the tick
  // in case its activation was not over yet.
  if (!active) {
    Check();
    stale_ = true;
  }
}

void TFullScreenBand::Tick() {
  if (form_ == nullptr) return;
  // Hidden, the clock covers nothing; once shown again it looks in full.
  if (!IsWindowVisible(form_)) {
    stale_ = true;
    return;
  }
  // The clock's own place and band are its own window's: no request to the system.
  RECT form_outline{};
  GetWindowRect(form_, &form_outline);
  const bool own_moved =
      !EqualRect(&form_outline, &form_outline_) || IsTopmost(form_) != form_topmost_;
  if (!stale_ && !own_moved) {
    if (own_active_) return;
    // The one question each tick has to ask: who is in front, and, for another
    // program's window, where its outline is (a window made full-screen in place).
    const HWND foreground = GetForegroundWindow();
    RECT outline{};
    if (foreground != nullptr) GetWindowRect(foreground, &outline);
    if (foreground == foreground_ && EqualRect(&outline, &foreground_outline_)) return;
  }
  Check();
}

void TFullScreenBand::Check() {
  // Hidden, the clock covers nothing; Show puts it back into the band.
  if (form_ == nullptr || !IsWindowVisible(form_)) return;
  const HWND foreground = GetForegroundWindow();
  foreground_ = foreground;
  foreground_outline_ = RECT{};
  if (foreground != nullptr) GetWindowRect(foreground, &foreground_outline_);
  stale_ = false;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoW(MonitorFromWindow(form_, MONITOR_DEFAULTTONEAREST), &monitor)) {
    stale_ = true;
    return;
  }
  const TBandMove move = BandMoveFor(LookAt(foreground, form_), BoxOf(monitor.rcMonitor),
                                     IsTopmost(form_), TModalScope::Active());
  switch (move) {
    case TBandMove::Stay:
      break;
    case TBandMove::Topmost:
      SetWindowPos(form_, HWND_TOPMOST, 0, 0, 0, 0, kZOrderOnly);
      break;
    case TBandMove::StepAside:
      // Trap: HWND_NOTOPMOST leaves the clock at the top of the ordinary band, still
      // above an ordinary full-screen window; it then goes right beneath it, and its
      // owner, the hidden application window, with it: an owned window is never put
      // below its owner, so with the owner above the full-screen window the clock
      // would stay above it too. A topmost full-screen window is above the ordinary
      // band already, and naming it as the place would make the clock topmost again.
      SetWindowPos(form_, HWND_NOTOPMOST, 0, 0, 0, 0, kZOrderOnly);
      if (!IsTopmost(foreground)) {
        SetWindowPos(form_, foreground, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      }
      break;
  }
  // A move is looked at again at the next tick: the window in front may still rise
  // above the clock on its own thread, after this look.
  if (move != TBandMove::Stay) stale_ = true;
  GetWindowRect(form_, &form_outline_);
  form_topmost_ = IsTopmost(form_);
}

}  // namespace velmora::win32
