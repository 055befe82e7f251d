// The clock window on Win32: the round, topmost window that shows the face, its
// one-shot timer and its paint. Its procedure also receives the tray icon's messages
// and the popup menu's commands, and hands them to the events.
#pragma once

#include "platform/win32/windows_api.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock_window.h"
#include "platform/form_events.h"
#include "platform/win32/application.h"
#include "platform/win32/error_report.h"
#include "platform/win32/tray.h"
#include "platform/win32/window.h"

namespace velmora::win32 {

inline constexpr UINT_PTR kClockTimerId = 1;
inline constexpr DWORD kFormStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
inline constexpr DWORD kFormExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
inline constexpr wchar_t kFormClassName[] = L"VelmoraClock";

class TWin32ClockWindow {
 public:
  // Registers the window class; the window itself comes with Create.
  TWin32ClockWindow(TWin32Application& application, const TWin32Tray& tray,
                    TErrorReporter& reporter);
  ~TWin32ClockWindow();
  TWin32ClockWindow(const TWin32ClockWindow&) = delete;
  TWin32ClockWindow& operator=(const TWin32ClockWindow&) = delete;

  // Stops routing anything to the events (the shell's form object is going).
  void DropEvents() { events_ = nullptr; }

  void Create(TFormEvents& events, const std::string& caption, int left, int top, int clientWidth,
              int clientHeight);
  HWND Handle() const { return form_; }
  TFormSize Size() const;
  void SetEllipticRegion(const TRect& box);
  TPoint Position() const;
  void Move(int left, int top);
  void Show();
  void Hide();
  bool Visible() const;
  TColor Color() const;
  void Repaint();
  void Invalidate();
  void SetForeground();
  void ArmTimer(unsigned delayMs);

  // The window's procedure, reached through the routing wrapper.
  LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void ReportEscapedError(const std::string& text) noexcept { reporter_.ReportEscapedError(text); }

 private:
  void Paint(HWND hwnd);
  // The shell composes the face and puts it on `dc`; it reports its own failures.
  void PaintTo(HDC dc) noexcept;
  void OnTimerMessage();
  void StartRetry();
  void StopRetry();
  void RetryArm();

  TWin32Application& application_;
  const TWin32Tray& tray_;
  TErrorReporter& reporter_;
  std::unique_ptr<TWindowClass> class_;
  TMethodTarget<TWin32ClockWindow, &TWin32ClockWindow::WindowProc> target_{*this};
  HWND form_ = nullptr;
  TFormEvents* events_ = nullptr;
  std::vector<std::uint32_t> dib_;  // the face in the blit's pixel order

  // The timer runs periodically with the last delay asked for; a re-arm that lands
  // on its next period leaves it running (see ArmTimer).
  bool timer_running_ = false;
  bool armed_in_tick_ = false;
  double timer_period_ms_ = 0;
  double timer_due_ms_ = 0;
  // A refused arm: when the tick was due, and the pool timer that asks again.
  double owed_due_ms_ = 0;
  HANDLE retry_ = nullptr;
};

}  // namespace velmora::win32
