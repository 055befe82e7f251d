#include "platform/win32/centering.h"

#include <algorithm>

#include "platform/win32/callback_guard.h"

namespace velmora::win32 {
namespace {

thread_local TCenterNextDialog* t_centering = nullptr;

RECT WorkAreaOf(HWND clock) {
  HMONITOR screen = clock ? MonitorFromWindow(clock, MONITOR_DEFAULTTONEAREST)
                          : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (screen && GetMonitorInfoW(screen, &info)) return info.rcWork;
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  return area;
}

// Places the first dialog-class window activated after the hook was set (the message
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
    PlaceOnClockScreen(window, pending->Clock());
    pending->Unhook();
    return 0;
  });
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

constexpr wchar_t kFitOldProc[] = L"VelmoraFitOldProc";

// Lets a dialog be sized down to its monitor's work area. Trap: a file dialog the user
// may size answers WM_GETMINMAXINFO with its first size as the least, and the system
// holds even SetWindowPos to that, so a dialog made wider than a small screen at a
// high scale could never be made to fit it.
LRESULT CALLBACK FitProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const auto old = reinterpret_cast<WNDPROC>(GetPropW(hwnd, kFitOldProc));
  const LRESULT result = CallWindowProcW(old, hwnd, msg, wParam, lParam);
  if (msg == WM_GETMINMAXINFO) {
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    const RECT area = WorkAreaOf(hwnd);
    info->ptMinTrackSize.x = std::min<LONG>(info->ptMinTrackSize.x, area.right - area.left);
    info->ptMinTrackSize.y = std::min<LONG>(info->ptMinTrackSize.y, area.bottom - area.top);
  } else if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    RemovePropW(hwnd, kFitOldProc);
  }
  return result;
}

// A box the user may size that is larger than the area is made the area's size.
void ShrinkToArea(HWND box, const RECT& area, RECT& r) {
  const int areaW = area.right - area.left;
  const int areaH = area.bottom - area.top;
  if (r.right - r.left <= areaW && r.bottom - r.top <= areaH) return;
  if ((GetWindowLongPtrW(box, GWL_STYLE) & WS_THICKFRAME) == 0) return;
  if (GetPropW(box, kFitOldProc) == nullptr) {
    const LONG_PTR old = SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FitProc));
    if (old == 0) return;
    SetPropW(box, kFitOldProc, reinterpret_cast<HANDLE>(old));
  }
  SetWindowPos(box, nullptr, 0, 0, std::min<int>(r.right - r.left, areaW),
               std::min<int>(r.bottom - r.top, areaH), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetWindowRect(box, &r);
}

}  // namespace

RECT CenteredInside(const RECT& area, int width, int height) {
  const int areaW = area.right - area.left;
  const int areaH = area.bottom - area.top;
  const int left = area.left + std::max((areaW - width) / 2, 0);
  const int top = area.top + std::max((areaH - height) / 2, 0);
  return RECT{left, top, left + width, top + height};
}

void PlaceOnClockScreen(HWND box, HWND clock) {
  RECT r{};
  if (!GetWindowRect(box, &r)) return;
  const RECT area = WorkAreaOf(clock);
  // At a high scale on a small screen a dialog may come out larger than the screen.
  ShrinkToArea(box, area, r);
  const RECT place = CenteredInside(area, r.right - r.left, r.bottom - r.top);
  SetWindowPos(box, nullptr, place.left, place.top, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void KeepOnClockScreen(HWND box, HWND clock) {
  RECT r{};
  if (!GetWindowRect(box, &r)) return;
  const RECT area = WorkAreaOf(clock);
  const int left = std::max(std::min(r.left, area.right - (r.right - r.left)), area.left);
  const int top = std::max(std::min(r.top, area.bottom - (r.bottom - r.top)), area.top);
  if (left == r.left && top == r.top) return;
  SetWindowPos(box, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

TCenterNextDialog::TCenterNextDialog(HWND clock) : clock_(clock), outer_(t_centering) {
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
