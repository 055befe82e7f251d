#include "platform/win32/centering.h"

#include "platform/win32/callback_guard.h"

namespace velmora::win32 {
namespace {

thread_local TCenterNextDialog* t_centering = nullptr;

// Moves the first dialog-class window activated after the hook was set (the message
// box: MessageBoxW places it itself before activating it) and unhooks at once, so no
// later window on this thread is touched.
LRESULT CALLBACK CenteringProc(int code, WPARAM wParam, LPARAM lParam) {
  Guarded(0, [&] {
    TCenterNextDialog* pending = t_centering;
    if (code != HCBT_ACTIVATE || !pending || !pending->Hooked()) return 0;
    HWND window = reinterpret_cast<HWND>(wParam);
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (lstrcmpW(className, L"#32770") != 0) return 0;
    CenterOnScreen(window, pending->Owner());
    pending->Unhook();
    return 0;
  });
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

void CenterOnScreen(HWND box, HWND owner) {
  HMONITOR screen = owner ? MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY)
                          : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (screen && GetMonitorInfoW(screen, &info)) area = info.rcMonitor;
  RECT r{};
  GetWindowRect(box, &r);
  const int w = r.right - r.left;
  const int h = r.bottom - r.top;
  SetWindowPos(box, nullptr, area.left + ((area.right - area.left) - w) / 2,
               area.top + ((area.bottom - area.top) - h) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

TCenterNextDialog::TCenterNextDialog(HWND owner) : owner_(owner), outer_(t_centering) {
  t_centering = this;
  hook_ = SetWindowsHookExW(WH_CBT, CenteringProc, nullptr, GetCurrentThreadId());
}

TCenterNextDialog::~TCenterNextDialog() {
  Unhook();
  t_centering = outer_;
}

void TCenterNextDialog::Unhook() {
  if (hook_) UnhookWindowsHookEx(hook_);
  hook_ = nullptr;
}

}  // namespace velmora::win32
