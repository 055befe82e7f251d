#include "platform/win32/clock_window.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <vector>

#include "core/bitmap.h"
#include "core/dib_pixels.h"
#include "core/error.h"
#include "platform/win32/modal_scope.h"
#include "platform/win32/text.h"

namespace velmora::win32 {
namespace {

// BeginPaint/EndPaint as a pair that an exception cannot split: a window left
// without EndPaint keeps its update region and is sent WM_PAINT forever.
class TPaintScope {
 public:
  explicit TPaintScope(HWND hwnd) : hwnd_(hwnd), dc_(BeginPaint(hwnd, &ps_)) {}
  ~TPaintScope() { EndPaint(hwnd_, &ps_); }
  TPaintScope(const TPaintScope&) = delete;
  TPaintScope& operator=(const TPaintScope&) = delete;
  HDC Dc() const { return dc_; }

 private:
  HWND hwnd_;
  PAINTSTRUCT ps_{};
  HDC dc_;
};

// Copies the whole surface to the client area in one call, so the face never shows
// half drawn.
void BlitSurface(HDC dc, const TBitmap& surface) {
  const int w = surface.Width();
  const int h = surface.Height();
  if (w <= 0 || h <= 0) return;
  std::vector<std::uint32_t> bits(surface.Pixels().size());
  std::transform(surface.Pixels().begin(), surface.Pixels().end(), bits.begin(), &ToDibPixel);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  // Trap: a positive height means bottom-up rows; the surface's rows run top-down.
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(w), static_cast<DWORD>(h), 0, 0, 0,
                    static_cast<UINT>(h), bits.data(), &info, DIB_RGB_COLORS);
}

}  // namespace

TWin32ClockWindow::TWin32ClockWindow(TWin32Application& application, const TWin32Tray& tray,
                                     TErrorReporter& reporter)
    : application_(application),
      tray_(tray),
      reporter_(reporter),
      class_(std::make_unique<TWindowClass>(kFormClassName, application.Icon(),
                                            application.SmallIcon())) {}

TWin32ClockWindow::~TWin32ClockWindow() {
  // The window goes before its class.
  events_ = nullptr;
  if (form_ != nullptr) {
    KillTimer(form_, kClockTimerId);
    DestroyWindow(form_);
  }
}

void TWin32ClockWindow::Create(TFormEvents& events, const std::string& caption, int left, int top,
                               int clientWidth, int clientHeight) {
  events_ = &events;
  RECT r{0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&r, kFormStyle, FALSE, kFormExStyle);
  // WS_POPUP rather than an overlapped window: CreateWindowExW raises an overlapped
  // window to the system's minimum tracking size, wider than this small clock.
  form_ = class_->Create(target_, kFormExStyle, Utf8ToWide(caption), kFormStyle, left, top,
                         r.right - r.left, r.bottom - r.top, application_.Handle());
  // AdjustWindowRectEx knows the metrics, not the theme's actual frame; correct by
  // what the window really got so the client area is exactly as asked.
  RECT client{};
  GetClientRect(form_, &client);
  if (client.right != clientWidth || client.bottom != clientHeight) {
    RECT outer{};
    GetWindowRect(form_, &outer);
    SetWindowPos(form_, nullptr, 0, 0, outer.right - outer.left + clientWidth - client.right,
                 outer.bottom - outer.top + clientHeight - client.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

TFormSize TWin32ClockWindow::Size() const {
  RECT outer{};
  RECT client{};
  GetWindowRect(form_, &outer);
  GetClientRect(form_, &client);
  return {outer.right - outer.left, outer.bottom - outer.top, client.right, client.bottom};
}

void TWin32ClockWindow::SetEllipticRegion(const TRect& box) {
  HRGN region = CreateEllipticRgn(box.Left, box.Top, box.Right, box.Bottom);
  if (region == nullptr) return;
  // Trap: after a successful SetWindowRgn the region belongs to the system and must
  // not be used or deleted again; only a refused one is still ours to delete.
  if (SetWindowRgn(form_, region, TRUE) == 0) DeleteObject(region);
}

TPoint TWin32ClockWindow::Position() const {
  RECT outer{};
  GetWindowRect(form_, &outer);
  return {outer.left, outer.top};
}

void TWin32ClockWindow::Move(int left, int top) {
  SetWindowPos(form_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWin32ClockWindow::Show() {
  // SetWindowPos rather than ShowWindow. Trap: the process's first ShowWindow may be
  // replaced by the start-up show state, so after a minimised start (straight to the
  // tray) the clock's first showing would come up minimised. While a modal box is
  // open the clock stays out of the topmost band; the box's scope puts it back.
  const HWND after = TModalScope::Active() ? HWND_TOP : HWND_TOPMOST;
  SetWindowPos(form_, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
}

void TWin32ClockWindow::Hide() {
  ShowWindow(form_, SW_HIDE);
}

bool TWin32ClockWindow::Visible() const {
  return IsWindowVisible(form_) != 0;
}

void TWin32ClockWindow::Repaint() {
  if (!Visible()) return;
  // FALSE: no erase. UpdateWindow sends WM_PAINT straight to the window procedure,
  // so the face is recomposed before this returns.
  InvalidateRect(form_, nullptr, FALSE);
  UpdateWindow(form_);
}

void TWin32ClockWindow::Invalidate() {
  InvalidateRect(form_, nullptr, FALSE);
}

void TWin32ClockWindow::ArmTimer(unsigned delayMs) {
  // The same id replaces a pending timer. The system raises delays below
  // USER_TIMER_MINIMUM (10 ms) to that minimum.
  if (SetTimer(form_, kClockTimerId, delayMs, nullptr) == 0) {
    // The retry on its own that the interface promises is still to come on this side.
    throw EVelmoraError("Not enough timers available");
  }
}

void TWin32ClockWindow::SetForeground() {
  SetForegroundWindow(form_);
}

LRESULT TWin32ClockWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (events_ != nullptr && tray_.IsTaskbarCreated(msg)) {
    events_->OnTaskbarCreated();
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  switch (msg) {
    case kTrayCallbackMessage:
      if (events_ != nullptr) {
        events_->OnTrayCallback(static_cast<std::uint32_t>(wParam),
                                static_cast<std::uint32_t>(lParam));
      }
      return 0;
    case WM_NCHITTEST: {
      // Drag by the face: the client area answers as caption; the frame's few
      // pixels inside the circle keep the system's answers.
      const LRESULT hit = DefWindowProcW(hwnd, msg, wParam, lParam);
      return hit == HTCLIENT ? HTCAPTION : hit;
    }
    case WM_ERASEBKGND:
      return 1;  // the paint covers every client pixel: erasing would only flicker
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_TIMER:
      if (wParam == kClockTimerId) {
        // One shot: the tick re-arms it from the current time.
        KillTimer(hwnd, kClockTimerId);
        if (events_ != nullptr) events_->OnTimer();
        return 0;
      }
      break;
    case WM_COMMAND:
      if (const auto item = tray_.MenuItem(wParam, lParam)) {
        if (events_ != nullptr) events_->OnMenuCommand(*item);
        return 0;
      }
      break;
    case WM_CLOSE:
      // The shell ends the program itself; destroying the window here would leave
      // the application without its main window while the loop still runs.
      if (events_ != nullptr) events_->OnClose();
      return 0;
    case WM_SYSCOMMAND:
      if (IsMinimizeCommand(wParam)) {
        application_.Minimize();
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void TWin32ClockWindow::Paint(HWND hwnd) {
  std::string failure;
  {
    TPaintScope paint(hwnd);
    try {
      RECT client{};
      GetClientRect(hwnd, &client);
      TBitmap surface(client.right, client.bottom);
      // The window's own background (button face) under everything the face draws.
      // GetSysColor's COLORREF is 0x00BBGGRR, the same order as TColor.
      const TColor face = static_cast<TColor>(GetSysColor(COLOR_BTNFACE));
      for (int y = 0; y < surface.Height(); ++y) {
        std::fill(surface.Row(y), surface.Row(y) + surface.Width(), face);
      }
      if (events_ != nullptr) events_->OnPaint(surface);
      BlitSurface(paint.Dc(), surface);
    } catch (const std::exception& e) {
      failure = ErrorBoxText(e.what());
    } catch (...) {
      failure = "Unknown error.";
    }
  }
  // Reported after EndPaint. A paint that keeps failing would otherwise stack one box
  // per repaint (the box itself uncovers the window): one open box is enough.
  if (!failure.empty() && !paint_error_open_) {
    paint_error_open_ = true;
    ReportEscapedError(failure);
    paint_error_open_ = false;
  }
}

}  // namespace velmora::win32
