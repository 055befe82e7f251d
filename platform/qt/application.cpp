// The application's role of the platform: construction, title, minimise, the event
// loop, and the single-instance lock.
#include <QApplication>
#include <QMenu>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/qt/clock_window.h"
#include "platform/qt/qt_platform.h"

namespace velmora::qt {

TQtPlatform::TQtPlatform() : icon_(QStringLiteral(":/velmora/velmora.ico")) {
  tick_.setSingleShot(true);
  tick_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&tick_, &QTimer::timeout, [this] {
    if (events_ != nullptr) Dispatch([this] { events_->OnTimer(); });
    CheckTrayStillThere();
  });
  tray_poll_.setInterval(kTrayPollMs);
  QObject::connect(&tray_poll_, &QTimer::timeout, [this] { LookForTray(); });
}

TQtPlatform::~TQtPlatform() {
  // The shell's form object is gone by now: nothing may reach it any more.
  events_ = nullptr;
  tick_.stop();
  tray_poll_.stop();
  tray_watcher_.reset();
  tray_.reset();
  menu_.reset();
  menu_press_filter_.reset();
  form_.reset();
}

void TQtPlatform::SetApplicationTitle(const std::string& title) {
  title_ = title;
  // Qt adds the display name to the titles of the program's other windows (dialogs).
  QGuiApplication::setApplicationDisplayName(QString::fromStdString(title));
}

THandle TQtPlatform::ApplicationIcon() const {
  // The shell passes the icon back in the tray record only; this backend uses its own.
  return reinterpret_cast<THandle>(&icon_);
}

void TQtPlatform::ShowApplicationWindow(int showCommand) {
  // There is no application window; showing it normal ends the minimised state, so
  // the next minimise is reported again.
  if (showCommand == SW_SHOWNORMAL_CMD) minimized_ = false;
}

void TQtPlatform::MinimizeApplication() {
  // Already minimised (or hidden in the tray): nothing, and no event, as on Windows.
  if (minimized_) return;
  minimized_ = true;
  if (events_ != nullptr) Dispatch([this] { events_->OnMinimize(); });
}

void TQtPlatform::RunMessageLoop() {
  // Trap: QCoreApplication::exit() before exec() has started is lost; an end asked
  // for during start-up must not leave the loop running.
  if (terminated_) return;
  QApplication::exec();
}

void TQtPlatform::ProcessMessages() {
  QCoreApplication::processEvents();
}

void TQtPlatform::Terminate() {
  terminated_ = true;
  tray_poll_.stop();
  QCoreApplication::exit(0);
}

bool TQtPlatform::CreateInstanceMutex(const std::string& name) {
  const TLockFolder folder = InstanceLockFolder(std::getenv("XDG_RUNTIME_DIR"), name, getuid());
  const TLockResult result = lock_.Acquire(folder, name);
  if (result == TLockResult::Unavailable) {
    // As on Windows, a guard that cannot be made leaves the run unprotected.
    std::fprintf(stderr, "velmora: no single-instance lock (%s)\n", lock_.Failure().c_str());
  }
  return result == TLockResult::AlreadyLocked;
}

}  // namespace velmora::qt
