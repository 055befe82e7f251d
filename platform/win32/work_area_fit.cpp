#include "platform/win32/work_area_fit.h"

#include <optional>
#include <vector>

#include "core/work_area.h"

namespace velmora::win32 {
namespace {

TRect ToRect(const RECT& r) {
  return {r.left, r.top, r.right, r.bottom};
}

BOOL CALLBACK AddWorkArea(HMONITOR monitor, HDC /*dc*/, LPRECT /*rect*/, LPARAM data) {
  auto& areas = *reinterpret_cast<std::vector<TRect>*>(data);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(monitor, &info) == 0) return TRUE;
  // The primary monitor first: it wins a tie between equally near monitors.
  if ((info.dwFlags & MONITORINFOF_PRIMARY) != 0) {
    areas.insert(areas.begin(), ToRect(info.rcWork));
  } else {
    areas.push_back(ToRect(info.rcWork));
  }
  return TRUE;
}

struct ThreadWindows {
  HWND always = nullptr;
  std::vector<HWND> found;
};

BOOL CALLBACK AddThreadWindow(HWND window, LPARAM data) {
  auto& windows = *reinterpret_cast<ThreadWindows*>(data);
  // The tray menu closes by itself on a screen change, and a minimised window has
  // no place of its own to keep.
  wchar_t cls[16]{};
  GetClassNameW(window, cls, 16);
  const bool menu = lstrcmpW(cls, L"#32768") == 0;
  if (!menu && IsIconic(window) == 0 &&
      (window == windows.always || IsWindowVisible(window) != 0)) {
    windows.found.push_back(window);
  }
  return TRUE;
}

}  // namespace

void KeepThreadWindowsInWorkArea(HWND always) {
  std::vector<TRect> areas;
  EnumDisplayMonitors(nullptr, nullptr, &AddWorkArea, reinterpret_cast<LPARAM>(&areas));
  ThreadWindows windows{always, {}};
  EnumThreadWindows(GetCurrentThreadId(), &AddThreadWindow, reinterpret_cast<LPARAM>(&windows));
  for (HWND window : windows.found) {
    RECT r{};
    if (GetWindowRect(window, &r) == 0) continue;
    if (const std::optional<TPoint> to = PlaceInWorkArea(ToRect(r), areas)) {
      SetWindowPos(window, nullptr, to->X, to->Y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    }
  }
}

}  // namespace velmora::win32
