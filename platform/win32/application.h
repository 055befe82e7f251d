// The application and single instance on Win32: the hidden application window that
// owns the clock window, its title and icon, minimising, the message loop and the
// named mutex.
#pragma once

#include "platform/win32/windows_api.h"

#include <memory>
#include <string>

#include "platform/error_reporter.h"
#include "platform/form_events.h"
#include "platform/win32/window.h"

namespace velmora::win32 {

inline constexpr DWORD kApplicationStyle = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX;
inline constexpr DWORD kMutexAlreadyExists = ERROR_ALREADY_EXISTS;  // 183
inline constexpr wchar_t kApplicationClassName[] = L"VelmoraApplication";

inline bool IsMinimizeCommand(WPARAM wParam) {
  return (wParam & 0xFFF0) == SC_MINIMIZE;
}

class TWin32Application {
 public:
  // Loads the icon, registers the class and creates the hidden application window.
  explicit TWin32Application(TErrorReporter& reporter);
  ~TWin32Application();
  TWin32Application(const TWin32Application&) = delete;
  TWin32Application& operator=(const TWin32Application&) = delete;

  // Where minimise and close requests go; null before the clock window exists and
  // while the program ends.
  void SetEvents(TFormEvents* events) { events_ = events; }

  HWND Handle() const { return application_; }
  HICON Icon() const { return icon_; }
  HICON SmallIcon() const { return small_icon_; }

  void SetTitle(const std::string& title);
  const std::string& Title() const { return title_; }
  void MakeToolWindow();
  // SW_HIDE hides the application window; any other command ends its minimised
  // state and leaves it off the screen.
  void Show(int showCommand);
  int StartupShowCommand() const;
  void Minimize();
  void RunMessageLoop();
  void ProcessMessages();
  void Terminate();
  // Creates the named mutex; true when another copy had created it already.
  bool AnotherInstanceRunning(const std::string& name);

  // The application window's procedure, reached through the routing wrapper.
  LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void ReportEscapedError(const std::string& text) noexcept { reporter_.ReportEscapedError(text); }

 private:
  TErrorReporter& reporter_;
  HINSTANCE instance_;
  HICON icon_ = nullptr;
  HICON small_icon_ = nullptr;
  std::unique_ptr<TWindowClass> class_;
  TMethodTarget<TWin32Application, &TWin32Application::WindowProc> target_{*this};
  HWND application_ = nullptr;
  TFormEvents* events_ = nullptr;
  std::string title_;
  bool minimised_ = false;
  HANDLE mutex_ = nullptr;  // never closed: the process's end releases it
};

}  // namespace velmora::win32
