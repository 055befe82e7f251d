#include "platform/win32/application.h"

#include "platform/win32/dpi.h"
#include "platform/win32/text.h"

namespace velmora::win32 {
namespace {

constexpr int kShowDefault = SW_SHOWDEFAULT;

}  // namespace

TWin32Application::TWin32Application(TErrorReporter& reporter)
    : reporter_(reporter), instance_(GetModuleHandleW(nullptr)) {
  // MAINICON holds an image drawn for each size a tray asks for at the usual scales.
  // Trap: LoadIconW only ever loads the system's large size, so the small icon
  // (caption and tray) is asked for by size with LoadImageW: the small icon metric at
  // the dots per inch the taskbar draws at.
  icon_ = LoadIconW(instance_, L"MAINICON");
  const UINT dpi = SystemDpi();
  small_icon_ = static_cast<HICON>(LoadImageW(instance_, L"MAINICON", IMAGE_ICON,
                                              SystemMetricForDpi(SM_CXSMICON, dpi),
                                              SystemMetricForDpi(SM_CYSMICON, dpi), 0));
  if (icon_ == nullptr) icon_ = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  class_ = std::make_unique<TWindowClass>(kApplicationClassName, icon_, small_icon_);

  // The application window owns the clock window and would carry the taskbar button.
  // It has no size, so showing it (Show from the tray) puts nothing on the screen;
  // it sits at the screen's centre for any dialog that places itself by its owner.
  application_ =
      class_->Create(target_, 0, L"", kApplicationStyle, GetSystemMetrics(SM_CXSCREEN) / 2,
                     GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, nullptr);
}

TWin32Application::~TWin32Application() {
  // The window goes before its class; the mutex handle is left to the system.
  events_ = nullptr;
  if (application_ != nullptr) DestroyWindow(application_);
}

void TWin32Application::SetTitle(const std::string& title) {
  title_ = title;
  SetWindowTextW(application_, Utf8ToWide(title).c_str());
}

void TWin32Application::MakeToolWindow() {
  // Exactly WS_EX_TOOLWINDOW, replacing whatever was there: a tool window gets no
  // taskbar button and no task-switcher entry. Trap: SetWindowLongPtr returns the
  // previous value, 0 both for "it was 0" and for failure.
  SetWindowLongPtrW(application_, GWL_EXSTYLE, static_cast<LONG_PTR>(WS_EX_TOOLWINDOW));
}

void TWin32Application::Show(int showCommand) {
  // Trap (Wine, with a window manager): the application window is never put on the
  // screen. Wine maps a window of no size as a 1 x 1 X window, and the window manager
  // then shows it as a stray window of its own, framed, captioned and in the task
  // switcher. Shown or not, it owns the clock and the boxes alike; what showing it
  // stood for is its normal state, which ends the minimised one.
  if (showCommand == SW_HIDE) {
    ShowWindow(application_, SW_HIDE);
  } else {
    minimised_ = false;
  }
}

int TWin32Application::StartupShowCommand() const {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  GetStartupInfoW(&si);
  // Without STARTF_USESHOWWINDOW, wShowWindow is garbage: WinMain's nCmdShow would
  // then be SW_SHOWDEFAULT.
  return (si.dwFlags & STARTF_USESHOWWINDOW) != 0 ? si.wShowWindow : kShowDefault;
}

void TWin32Application::Minimize() {
  // An application that is already minimised (also while hidden in the tray) does
  // nothing, and raises no event. The application window, never shown, has nothing
  // to take down: the event alone hides the clock into the tray.
  if (minimised_) return;
  minimised_ = true;
  if (events_ != nullptr) events_->OnMinimize();
}

void TWin32Application::RunMessageLoop() {
  MSG msg{};
  // Trap: GetMessageW returns BOOL, -1 on error; `while (GetMessage(...))` would spin
  // on an error. 0 means WM_QUIT.
  for (;;) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void TWin32Application::ProcessMessages() {
  MSG msg{};
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Put the quit request back for the main loop, which must still see it.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void TWin32Application::Terminate() {
  PostQuitMessage(0);
}

bool TWin32Application::AnotherInstanceRunning(const std::string& name) {
  // No security attributes, not initially owned. Trap: GetLastError must be read
  // right after the call, before any other system call can overwrite it; a
  // successful CreateMutexA sets it to 0 or to ERROR_ALREADY_EXISTS (183).
  mutex_ = CreateMutexA(nullptr, FALSE, name.c_str());
  const DWORD error = GetLastError();
  return error == kMutexAlreadyExists;
}

LRESULT TWin32Application::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SYSCOMMAND:
      if (IsMinimizeCommand(wParam)) {
        Minimize();
        return 0;
      }
      break;
    case WM_CLOSE:
      // A close request to the application is passed on to the clock window.
      if (events_ != nullptr) events_->OnClose();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace velmora::win32
