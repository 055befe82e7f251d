#include "platform/win32/dpi.h"

namespace velmora::win32 {
namespace {

// The calls of Windows 10 1607 for each monitor's scale, looked up at run time: an
// older system (or Wine before 5) lacks them, and then everything is at the one
// system DPI the older calls answer with.
template <class F>
F User32Call(const char* name) {
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) return nullptr;
  // Through a function pointer of no arguments: a direct cast between unrelated
  // function types draws a warning.
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(user32, name)));
}

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using GetDpiForSystemFn = UINT(WINAPI*)();
using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
using GetSystemMetricsForDpiFn = int(WINAPI*)(int, UINT);

struct TDpiCalls {
  GetDpiForWindowFn forWindow = User32Call<GetDpiForWindowFn>("GetDpiForWindow");
  GetDpiForSystemFn forSystem = User32Call<GetDpiForSystemFn>("GetDpiForSystem");
  AdjustWindowRectExForDpiFn adjust =
      User32Call<AdjustWindowRectExForDpiFn>("AdjustWindowRectExForDpi");
  GetSystemMetricsForDpiFn metric = User32Call<GetSystemMetricsForDpiFn>("GetSystemMetricsForDpi");
};

const TDpiCalls& Calls() {
  static const TDpiCalls calls;
  return calls;
}

UINT ScreenDpi() {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return kDefaultDpi;
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : kDefaultDpi;
}

}  // namespace

UINT WindowDpi(HWND window) {
  if (Calls().forWindow != nullptr && window != nullptr) {
    const UINT dpi = Calls().forWindow(window);
    if (dpi != 0) return dpi;
  }
  return SystemDpi();
}

UINT SystemDpi() {
  if (Calls().forSystem != nullptr) return Calls().forSystem();
  return ScreenDpi();
}

void AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, UINT dpi) {
  if (Calls().adjust != nullptr && Calls().adjust(&rect, style, FALSE, exStyle, dpi)) return;
  AdjustWindowRectEx(&rect, style, FALSE, exStyle);
}

int SystemMetricForDpi(int index, UINT dpi) {
  if (Calls().metric != nullptr) return Calls().metric(index, dpi);
  return GetSystemMetrics(index);
}

}  // namespace velmora::win32
