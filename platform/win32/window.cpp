#include "platform/win32/window.h"

#include <exception>

#include "core/error.h"

namespace velmora::win32 {

namespace {

// The target of the window being created on this thread. Trap: WM_GETMINMAXINFO,
// WM_NCCREATE and WM_NCCALCSIZE arrive inside CreateWindowExW before it returns the
// handle, and WM_GETMINMAXINFO even before WM_NCCREATE with its lpCreateParams, so
// the first message of any kind attaches the window to this target.
thread_local TMessageTarget* g_creating = nullptr;

TMessageTarget* TargetOf(HWND hwnd) {
  auto* target = reinterpret_cast<TMessageTarget*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (target == nullptr && g_creating != nullptr) {
    target = g_creating;
    g_creating = nullptr;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(target));
  }
  return target;
}

LRESULT CALLBACK RoutingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TMessageTarget* target = TargetOf(hwnd);
  if (target == nullptr) return DefWindowProcW(hwnd, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    // The last message: nothing may reach the target through this handle afterwards.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  // An exception must never unwind through DispatchMessage or the system's nested
  // loops (menus, boxes, window moves): that is undefined behaviour across the
  // system's frames. This is the last guard; the shell reports its own errors first.
  try {
    return target->WindowProc(hwnd, msg, wParam, lParam);
  } catch (const std::exception& e) {
    target->ReportEscapedError(ErrorBoxText(e.what()));
  } catch (...) {
    target->ReportEscapedError("Unknown error.");
  }
  // A failed handler answers as if nothing had handled it; for WM_PAINT the
  // target's own paint scope has already validated the window.
  return msg == WM_NCHITTEST ? DefWindowProcW(hwnd, msg, wParam, lParam) : 0;
}

}  // namespace

TWindowClass::TWindowClass(const wchar_t* name, HICON icon, HICON smallIcon, UINT classStyle)
    : name_(name), instance_(GetModuleHandleW(nullptr)) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  // CS_DBLCLKS is not needed: the caption hit test owns every click on the face.
  wc.style = classStyle;
  wc.lpfnWndProc = &RoutingProc;
  wc.hInstance = instance_;
  wc.hIcon = icon;
  wc.hIconSm = smallIcon;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  // No background brush: the clock paints every client pixel itself, and an erase
  // before each paint is exactly the flicker the single blit avoids.
  wc.hbrBackground = nullptr;
  wc.lpszClassName = name_;
  if (RegisterClassExW(&wc) == 0) throw EVelmoraError("Cannot register the window class");
}

TWindowClass::~TWindowClass() {
  UnregisterClassW(name_, instance_);
}

HWND TWindowClass::Create(TMessageTarget& target, DWORD exStyle, const std::wstring& caption,
                          DWORD style, int x, int y, int width, int height, HWND owner) const {
  g_creating = &target;
  HWND hwnd = CreateWindowExW(exStyle, name_, caption.c_str(), style, x, y, width, height, owner,
                              nullptr, instance_, nullptr);
  g_creating = nullptr;
  if (hwnd == nullptr) throw EVelmoraError("Cannot create window");
  return hwnd;
}

}  // namespace velmora::win32
