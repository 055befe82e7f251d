// The clock window on Win32: the round, topmost window that shows the face, its
// one-shot timer and its paint. Its procedure also receives the tray icon's messages
// and the popup menu's commands, and hands them to the events.
#pragma once

#include "platform/win32/windows_api.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "clock/tick.h"
#include "platform/clock_window.h"
#include "platform/error_reporter.h"
#include "platform/form_events.h"
#include "platform/win32/application.h"
#include "platform/win32/away_watch.h"
#include "platform/win32/full_screen_band.h"
#include "platform/win32/tray.h"
#include "platform/win32/window.h"

namespace velmora::win32 {

inline constexpr UINT_PTR kClockTimerId = 1;
// WS_MINIMIZEBOX draws nothing on a tool window's caption (only the close button
// shows, and the circle cuts the caption away), but it enables the system menu's
// Minimize and, trap (Wine): Wine passes a window manager's iconify on to the window
// (as SC_MINIMIZE) only for a window that has it. Without it the window manager
// iconifies the X window behind the program's back, and it stays iconic for good.
inline constexpr DWORD kFormStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
inline constexpr DWORD kFormExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
inline constexpr wchar_t kFormClassName[] = L"VelmoraClock";

class TWin32ClockWindow {
 public:
  // Registers the window class; the window itself comes with Create.
  TWin32ClockWindow(TWin32Application& application, TWin32Tray& tray, TErrorReporter& reporter);
  ~TWin32ClockWindow();
  TWin32ClockWindow(const TWin32ClockWindow&) = delete;
  TWin32ClockWindow& operator=(const TWin32ClockWindow&) = delete;

  // Stops routing anything to the events (the shell's form object is going).
  void DropEvents() { events_ = nullptr; }

  void Create(TFormEvents& events, const std::string& caption, int left, int top, int clientWidth,
              int clientHeight);
  HWND Handle() const { return form_; }
  TFormSize Size() const;
  // The monitor's dots per inch / 96.
  double Scale() const;
  void SetEllipticRegion(const TRect& box);
  void Move(int left, int top);
  void Show();
  void Hide();
  bool Visible() const;
  bool Seen() const;
  TColor Color() const;
  void Repaint();
  // Paints the boxes (client pixels) now, if the window is shown.
  void RepaintArea(std::span<const TRect> changed);
  void Invalidate();
  void ArmTimer(std::uint32_t delayUs);

  // The window's procedure, reached through the routing wrapper.
  LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void ReportEscapedError(const std::string& text) noexcept { reporter_.ReportEscapedError(text); }

 private:
  // Sizes the window so its client area is the design size at `dpi`, exactly.
  void FitClient(UINT dpi);
  void OnTrayCallback(HWND hwnd, const TTrayCallback& callback);
  void Paint(HWND hwnd);
  // The shell composes the face and puts it on `dc`; it reports its own failures.
  void PaintTo(HDC dc) noexcept;
  void OnTimerMessage();
  void StartRetry();
  void StopRetry();
  void RetryArm();

  TWin32Application& application_;
  TWin32Tray& tray_;
  TTrayNoticeReader tray_notices_;
  TErrorReporter& reporter_;
  std::unique_ptr<TWindowClass> class_;
  TMethodTarget<TWin32ClockWindow, &TWin32ClockWindow::WindowProc> target_{*this};
  HWND form_ = nullptr;
  TFormEvents* events_ = nullptr;
  int design_width_ = 0;  // the client size at 96 dpi
  int design_height_ = 0;

  // The timer runs periodically with the last delay asked for; a re-arm that lands
  // on its next period leaves it running.
  TTickTimer tick_;
  // After a refused arm, the pool timer that asks again.
  HANDLE retry_ = nullptr;
  TFullScreenBand band_;
  TAwayWatch away_;
};

}  // namespace velmora::win32
