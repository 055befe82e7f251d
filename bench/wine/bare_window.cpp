// bare_window.exe: the smallest Win32 program with a visible window and a message
// loop, as a floor for what the clock costs under the same Wine (bench/idle-wine.sh).
// With the argument "timer" it also runs a one-second timer whose ticks do nothing:
// the floor for a program that wakes once a second. With "paint" as well, each tick
// repaints the window (a 123 x 117 block filled and a line drawn, as a clock's second
// hand would be): the floor for a program that shows something new every second.
#ifndef UNICODE
#define UNICODE
#endif
#include <windows.h>

#include <cstring>

namespace {
bool g_paint = false;
}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_DESTROY) PostQuitMessage(0);
    if (m == WM_TIMER) {
      if (g_paint) InvalidateRect(w, nullptr, FALSE);
      return 0;
    }
    if (m == WM_PAINT && g_paint) {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      RECT face{0, 0, 123, 117};
      FillRect(dc, &face, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      const int s = static_cast<int>(GetTickCount() / 1000 % 60);
      MoveToEx(dc, 61, 58, nullptr);
      LineTo(dc, 61 + (s - 30), 10);
      EndPaint(w, &ps);
      return 0;
    }
    return DefWindowProcW(w, m, wp, lp);
  };
  wc.hInstance = instance;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = L"BareWindow";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, L"BareWindow", L"Bare",
                                WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 100, 100, 129, 139,
                                nullptr, nullptr, instance, nullptr);
  g_paint = commandLine != nullptr && std::strstr(commandLine, "paint") != nullptr;
  if (commandLine != nullptr && std::strstr(commandLine, "timer") != nullptr)
    SetTimer(window, 1, 1000, nullptr);
  MSG msg{};
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}
