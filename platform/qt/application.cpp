#include "platform/qt/application.h"

#include <QGuiApplication>
#include <QIcon>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/form_events.h"
#include "platform/qt/icon_file.h"

namespace velmora::qt {

TQtApplication::TQtApplication(TEventRoute& route)
    : route_(route),
      icon_(std::make_unique<QIcon>(IconFromFile(QStringLiteral(":/velmora/velmora.ico")))) {}

TQtApplication::~TQtApplication() = default;

void TQtApplication::SetTitle(const std::string& title) {
  title_ = title;
  // Qt adds the display name to the titles of the program's other windows (dialogs).
  QGuiApplication::setApplicationDisplayName(QString::fromStdString(title));
}

void TQtApplication::Show() {
  minimized_ = false;
}

void TQtApplication::Minimize() {
  if (minimized_) return;
  minimized_ = true;
  route_.Deliver([](TFormEvents& events) { events.OnMinimize(); });
}

void TQtApplication::RunMessageLoop() {
  // Trap: QCoreApplication::exit() before exec() has started is lost; an end asked
  // for during start-up must not leave the loop running.
  if (terminated_) return;
  QGuiApplication::exec();
}

void TQtApplication::ProcessMessages() {
  QCoreApplication::processEvents();
}

void TQtApplication::Terminate() {
  terminated_ = true;
  QCoreApplication::exit(0);
}

bool TQtApplication::AnotherInstanceRunning(const std::string& name) {
  const TLockFolder folder = InstanceLockFolder(std::getenv("XDG_RUNTIME_DIR"), name, getuid());
  // One clock per desktop session: a second X session or a remote desktop of the same
  // user gets a clock of its own, as each logon does on Windows.
  const TLockResult result = lock_.Acquire(
      folder, SessionLockName(name, std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY")));
  if (result == TLockResult::Unavailable) {
    // As on Windows, a guard that cannot be made leaves the run unprotected.
    std::fprintf(stderr, "velmora: no single-instance lock (%s)\n", lock_.Failure().c_str());
  }
  return result == TLockResult::AlreadyLocked;
}

}  // namespace velmora::qt
