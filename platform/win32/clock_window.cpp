#include "platform/win32/clock_window.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/bitmap.h"
#include "core/error.h"
#include "platform/win32/dib.h"
#include "platform/win32/dpi.h"
#include "platform/win32/modal_scope.h"
#include "platform/win32/owned_handle.h"
#include "platform/win32/paint_scope.h"
#include "platform/win32/text.h"
#include "platform/win32/tray_double_click.h"
#include "platform/win32/work_area_fit.h"

namespace velmora::win32 {
namespace {

// Milliseconds on the clock the system's timers run by (monotonic, sub-millisecond).
double MonotonicMs() {
  static const double per_ms = [] {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart) / 1000.0;
  }();
  LARGE_INTEGER c{};
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) / per_ms;
}

// Whether the left button, as the user sees it, is down at this moment, not as of the
// message being handled. Trap: GetAsyncKeyState reads the physical buttons; with the
// buttons swapped the logical left one is the physical right one.
bool LeftButtonDownNow() {
  const int button = GetSystemMetrics(SM_SWAPBUTTON) != 0 ? VK_RBUTTON : VK_LBUTTON;
  return (GetAsyncKeyState(button) & 0x8000) != 0;
}

// How often a refused arm is tried again.
constexpr DWORD kTimerRetryMs = 250;
constexpr UINT kRetryArmMessage = WM_APP + 1;
constexpr UINT kFitWorkAreaMessage = WM_APP + 2;
constexpr UINT kMinimisedMessage = WM_APP + 3;

void CALLBACK PostRetry(PVOID window, BOOLEAN /*fired*/) {
  // Runs on a pool thread: it only posts, so the retry itself runs on the clock's
  // thread, from whichever message loop is running then (a box's too).
  PostMessageW(static_cast<HWND>(window), kRetryArmMessage, 0, 0);
}

// One paint's way to the window: the client area's size, and the boxes of the composed
// frame put on the device context, a blit each.
class TDcPaintTarget final : public TPaintTarget {
 public:
  TDcPaintTarget(HWND hwnd, HDC dc) : hwnd_(hwnd), dc_(dc) {}

  TPoint DeviceSize() const override {
    RECT client{};
    GetClientRect(hwnd_, &client);
    return {client.right, client.bottom};
  }

  void Present(const TBitmap& frame, std::span<const TRect> changed) override {
    const int w = frame.Width();
    if (frame.Empty()) return;
    // The frame is in a BI_RGB DIB's own order (its top byte unused): the system copies
    // it as it is. Each box goes as a DIB of the frame's width holding only the box's
    // rows, so the source needs no bottom-up counting.
    for (const TRect& box : changed) {
      const int rows = box.Bottom - box.Top;
      if (box.Right <= box.Left || rows <= 0) continue;
      const BITMAPINFO info = TopDown32Dib(w, rows);
      SetDIBitsToDevice(dc_, box.Left, box.Top, static_cast<DWORD>(box.Right - box.Left),
                        static_cast<DWORD>(rows), box.Left, 0, 0, static_cast<UINT>(rows),
                        frame.Row(box.Top), &info, DIB_RGB_COLORS);
    }
  }

 private:
  HWND hwnd_;
  HDC dc_;
};

}  // namespace

TWin32ClockWindow::TWin32ClockWindow(TWin32Application& application, TWin32Tray& tray,
                                     TErrorReporter& reporter)
    : application_(application),
      tray_(tray),
      reporter_(reporter),
      // CS_OWNDC: the tick paints through the window's own DC, kept from one tick to
      // the next, instead of asking the system for one each second.
      class_(std::make_unique<TWindowClass>(kFormClassName, application.Icon(),
                                            application.SmallIcon(), CS_OWNDC)) {}

TWin32ClockWindow::~TWin32ClockWindow() {
  // The window goes before its class.
  events_ = nullptr;
  StopRetry();
  if (form_ != nullptr) {
    KillTimer(form_, kClockTimerId);
    away_.Detach();
    DestroyWindow(form_);
  }
}

void TWin32ClockWindow::Create(TFormEvents& events, const std::string& caption, int left, int top,
                               int clientWidth, int clientHeight) {
  events_ = &events;
  design_width_ = clientWidth;
  design_height_ = clientHeight;
  RECT r{0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&r, kFormStyle, FALSE, kFormExStyle);
  // WS_POPUP rather than an overlapped window: CreateWindowExW raises an overlapped
  // window to the system's minimum tracking size, wider than this small clock.
  form_ = class_->Create(target_, kFormExStyle, Utf8ToWide(caption), kFormStyle, left, top,
                         r.right - r.left, r.bottom - r.top, application_.Handle());
  // Only now is the monitor known, and with it the scale to draw at.
  FitClient(WindowDpi(form_));
  band_.Attach(form_);
  away_.Attach(form_);
}

void TWin32ClockWindow::FitClient(UINT dpi) {
  const int clientWidth = ScaleForDpi(design_width_, dpi);
  const int clientHeight = ScaleForDpi(design_height_, dpi);
  RECT r{0, 0, clientWidth, clientHeight};
  AdjustWindowRectForDpi(r, kFormStyle, kFormExStyle, dpi);
  SetWindowPos(form_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The metrics are not the theme's actual frame; correct by what the window really
  // got so the client area is exactly as asked.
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

double TWin32ClockWindow::Scale() const {
  return static_cast<double>(WindowDpi(form_)) / kDefaultDpi;
}

void TWin32ClockWindow::SetEllipticRegion(const TRect& box) {
  TOwnedGdi<HRGN> region(CreateEllipticRgn(box.Left, box.Top, box.Right, box.Bottom));
  if (!region) return;
  // Trap: after a successful SetWindowRgn the region belongs to the system and must
  // not be used or deleted again; only a refused one is still ours to delete.
  if (SetWindowRgn(form_, region.Get(), TRUE) != 0) region.Release();
}

void TWin32ClockWindow::Move(int left, int top) {
  SetWindowPos(form_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWin32ClockWindow::Show() {
  // Minimised by the system behind the clock's back (a minimise that came as no
  // command, such as another program's), the window is restored, not only shown:
  // shown minimised it would be a title bar at the screen's edge.
  if (IsIconic(form_)) ShowWindow(form_, SW_RESTORE);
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

bool TWin32ClockWindow::Seen() const {
  // The desktop window manager composes every window: Windows never says one is wholly
  // covered, only that no one is at the desktop.
  return Visible() && !away_.Away();
}

TColor TWin32ClockWindow::Color() const {
  // The window's own background, the button face. GetSysColor's COLORREF is
  // 0x00BBGGRR, the same order as TColor.
  return static_cast<TColor>(GetSysColor(COLOR_BTNFACE));
}

void TWin32ClockWindow::Repaint() {
  if (!Visible()) return;
  // Straight onto the window: no invalidate, update and begin/end of a paint, each a
  // round trip to the window server, once a second. A part covered by another window
  // is clipped away here and painted by WM_PAINT when it is uncovered.
  const TWindowDc dc(form_);
  if (!dc) {
    // The face has moved on without the screen: the system's paint brings it all up.
    InvalidateRect(form_, nullptr, FALSE);
    return;
  }
  PaintTo(dc.Get());
}

void TWin32ClockWindow::RepaintArea(std::span<const TRect> changed) {
  // The tick's boxes alone, straight onto the window as Repaint does.
  if (changed.empty()) return;
  Repaint();
}

void TWin32ClockWindow::Invalidate() {
  InvalidateRect(form_, nullptr, FALSE);
}

void TWin32ClockWindow::ArmTimer(std::uint32_t delayUs) {
  static_assert(TTickTimer::kMinimumMs == USER_TIMER_MINIMUM);
  const double now = MonotonicMs();
  const auto period = tick_.Arm(now, delayUs);
  if (!period) {
    StopRetry();
    return;
  }
  // The same id replaces a pending timer.
  if (SetTimer(form_, kClockTimerId, *period, nullptr) == 0) {
    // No tick is pending after a refusal, whatever the system kept of the old timer:
    // the retry brings the one asked for.
    KillTimer(form_, kClockTimerId);
    tick_.Refused(now, *period);
    StartRetry();
    throw EVelmoraError("Not enough timers available");
  }
  StopRetry();
  tick_.Armed(now, *period);
}

void TWin32ClockWindow::OnTimerMessage() {
  tick_.Fired(MonotonicMs());
  if (events_ != nullptr) events_->OnTimer();
  band_.Tick();
  // One shot, as the interface promises: a tick that did not re-arm stops the timer.
  if (tick_.StopAfterTick()) KillTimer(form_, kClockTimerId);
}

void TWin32ClockWindow::StartRetry() {
  if (retry_ != nullptr) return;
  if (CreateTimerQueueTimer(&retry_, nullptr, &PostRetry, form_, kTimerRetryMs, kTimerRetryMs,
                            WT_EXECUTEDEFAULT) == 0) {
    retry_ = nullptr;  // the shell still retries at every event the clock gets
  }
}

void TWin32ClockWindow::StopRetry() {
  if (retry_ == nullptr) return;
  // Without a completion event this does not wait for a callback under way; that one
  // only posts a message, which then finds nothing owed.
  DeleteTimerQueueTimer(nullptr, retry_, nullptr);
  retry_ = nullptr;
}

void TWin32ClockWindow::RetryArm() {
  if (retry_ == nullptr) return;
  const double now = MonotonicMs();
  const auto delay = tick_.RetryDelay(now);
  if (!delay || SetTimer(form_, kClockTimerId, *delay, nullptr) == 0) return;
  StopRetry();
  tick_.Armed(now, *delay);
}

LRESULT TWin32ClockWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (events_ != nullptr && tray_.IsTaskbarCreated(msg)) {
    events_->OnTrayAppeared();
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  switch (msg) {
    case kTrayCallbackMessage:
      OnTrayCallback(hwnd, tray_.Decode(wParam, lParam));
      return 0;
    case WM_NCLBUTTONDOWN:
      // Trap (Wine under a window manager): the move a caption press starts is handed
      // to the window manager, for the button Wine believes is down as of the press.
      // When the button came up at once (a press and release with no gap), the window
      // manager starts a move that waits for a release that has already come, and the
      // clock follows the pointer until the next click. A press already released is a
      // click, not a drag: no move.
      if (wParam == HTCAPTION && !LeftButtonDownNow()) {
        // The press still brings the clock to the front, as the system's own handling
        // of it does (Wine's activates the window there).
        SetForegroundWindow(hwnd);
        return 0;
      }
      break;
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
        OnTimerMessage();
        return 0;
      }
      break;
    case kRetryArmMessage:
      RetryArm();
      return 0;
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
    case WM_DPICHANGED: {
      // Moved to a monitor of another scale, or the scale changed: the system's
      // rectangle keeps the window under the pointer during a drag; the client area
      // is then made exactly the design size at the new scale, and the shell cuts
      // the circle again and recomposes.
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(hwnd, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      FitClient(HIWORD(wParam));
      if (events_ != nullptr) events_->OnScaleChanged();
      return 0;
    }
    case WM_DISPLAYCHANGE:
      // A monitor went or the screen shrank: neither the clock nor an open box may be
      // left partly off the screen, out of the user's reach. Trap: the monitors' work
      // areas may not be updated yet while the change is broadcast; the fit waits
      // until the broadcast is over.
      PostMessageW(hwnd, kFitWorkAreaMessage, 0, 0);
      break;
    case WM_SETTINGCHANGE:
      if (wParam == SPI_SETWORKAREA) PostMessageW(hwnd, kFitWorkAreaMessage, 0, 0);
      break;
    case kFitWorkAreaMessage:
      KeepThreadWindowsInWorkArea(hwnd);
      return 0;
    case WM_ACTIVATEAPP:
      band_.OwnProgramActive(wParam != FALSE);
      break;
    case WM_SYSCOMMAND:
      // The system's minimise of the clock (its system menu, Win+Down, and under Wine
      // a window manager's iconify, which Wine passes on as this command) hides it
      // into the tray, as the application's minimise does; the window itself is never
      // minimised.
      if (IsMinimizeCommand(wParam)) {
        application_.Minimize();
        return 0;
      }
      break;
    case WM_SIZE:
      // Minimised with no command at all (ShowWindow from another program): into the
      // tray all the same, once the system has finished minimising it.
      if (wParam == SIZE_MINIMIZED) PostMessageW(hwnd, kMinimisedMessage, 0, 0);
      break;
    case kMinimisedMessage:
      if (IsIconic(hwnd)) application_.Minimize();
      return 0;
    case WM_WTSSESSION_CHANGE:
    case WM_POWERBROADCAST: {
      bool handled = false;
      // Back: what the screen still shows is the face of before; the system's paint
      // composes the whole face afresh, from the current time.
      if (away_.Read(msg, wParam, lParam, handled) == TAwayWatch::TChange::Back) {
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      if (handled) return TRUE;
      break;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void TWin32ClockWindow::OnTrayCallback(HWND hwnd, const TTrayCallback& callback) {
  if (TTrayDoubleClick::TakeTrayCallback(callback.Event, hwnd)) return;
  // One icon only: its identifier is not looked at.
  const auto notice = tray_notices_.Read(callback.Event);
  if (!notice || events_ == nullptr) return;
  switch (*notice) {
    case TTrayNotice::Click:
      events_->OnTrayClick();
      break;
    case TTrayNotice::DoubleClick:
      events_->OnTrayDoubleClick();
      break;
    case TTrayNotice::KeyMenu: {
      // Trap: Enter may come as two selects, the second while the menu the first
      // opened is still up; a menu is never opened over its own.
      if (TTrayDoubleClick::MenuUp()) break;
      // The keyboard's menu opens at the icon, where the user's eyes are, not at a
      // pointer that may be anywhere.
      tray_.SetMenuAnchor(callback.Anchor);
      struct TAnchorReset {
        TWin32Tray& tray;
        ~TAnchorReset() { tray.SetMenuAnchor(std::nullopt); }
      } reset{tray_};
      events_->OnTrayClick();
      break;
    }
  }
}

void TWin32ClockWindow::Paint(HWND hwnd) {
  TPaintScope paint(hwnd);
  PaintTo(paint.Dc());
}

void TWin32ClockWindow::PaintTo(HDC dc) noexcept {
  if (events_ == nullptr) return;
  TDcPaintTarget target(form_, dc);
  events_->OnPaint(target);
}

}  // namespace velmora::win32
