#include "platform/win32/win32_platform.h"

#include "platform/win32/handle_cast.h"

namespace velmora::win32 {

TWin32Platform::TWin32Platform()
    : application_(*this),
      clock_window_(application_, tray_, *this),
      dialogs_(application_, clock_window_) {}

TWin32Platform::~TWin32Platform() {
  // The shell's form object is already gone by now: nothing may be routed to it any
  // more, also not while the windows are destroyed.
  clock_window_.DropEvents();
  application_.SetEvents(nullptr);
}

THandle TWin32Platform::ApplicationIcon() const {
  // The tray is the one taker of the application's icon, and the notification area
  // shows small icons: handed the large image, the shell would shrink it to a blur
  // instead of using the image drawn for that size.
  const HICON small = application_.SmallIcon();
  return AsHandle(small != nullptr ? small : application_.Icon());
}

void TWin32Platform::CreateForm(TFormEvents& events, const std::string& caption, int left, int top,
                                int clientWidth, int clientHeight) {
  application_.SetEvents(&events);
  clock_window_.Create(events, caption, left, top, clientWidth, clientHeight);
}

THandle TWin32Platform::FormHandle() const {
  return AsHandle(clock_window_.Handle());
}

TPoint TWin32Platform::VirtualDesktopSize() const {
  return {GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

void TWin32Platform::ReportEscapedError(const std::string& text) noexcept {
  try {
    ShowErrorBox(text);
  } catch (...) {
    // Nothing left to report with; the program goes on.
  }
}

}  // namespace velmora::win32
