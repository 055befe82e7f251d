#include "platform/win32/win32_platform.h"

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

void TWin32Platform::CreateForm(TFormEvents& events, const std::string& caption, int left, int top,
                                int clientWidth, int clientHeight) {
  application_.SetEvents(&events);
  clock_window_.Create(events, caption, left, top, clientWidth, clientHeight);
  const HICON small = application_.SmallIcon();
  tray_.SetOwner(clock_window_.Handle(), small != nullptr ? small : application_.Icon());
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
