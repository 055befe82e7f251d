#include "platform/qt/qt_platform.h"

namespace velmora::qt {

TQtPlatform::TQtPlatform()
    : route_(*this),
      application_(route_),
      tray_(route_, application_.Icon(), open_dialog_),
      clock_window_(route_, application_, tray_),
      dialogs_(application_, clock_window_, open_dialog_) {}

TQtPlatform::~TQtPlatform() {
  // The shell's form object is gone by now: nothing may reach it any more, also not
  // while the windows are destroyed.
  route_.SetEvents(nullptr);
  tray_.Stop();
}

void TQtPlatform::Terminate() {
  tray_.Stop();
  application_.Terminate();
}

void TQtPlatform::CreateForm(TFormEvents& events, const std::string& caption, int left, int top,
                             int clientWidth, int clientHeight) {
  route_.SetEvents(&events);
  clock_window_.Create(caption, left, top, clientWidth, clientHeight);
}

void TQtPlatform::ReportEscapedError(const std::string& text) noexcept {
  // The box itself needs memory and runs a loop of its own: whatever fails in it has
  // nowhere left to go, and the program goes on.
  try {
    dialogs_.ShowErrorBox(text);
  } catch (...) {
  }
}

}  // namespace velmora::qt
