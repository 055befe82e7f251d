// The application and single instance on Qt: the title, the icon, the minimised
// state (there is no application window), the event loop and the instance lock.
#pragma once

#include <memory>
#include <string>

#include "platform/qt/event_route.h"
#include "platform/qt/instance_lock.h"

class QIcon;

namespace velmora::qt {

class TQtApplication {
 public:
  // Needs the QApplication to exist already.
  explicit TQtApplication(TEventRoute& route);
  ~TQtApplication();
  TQtApplication(const TQtApplication&) = delete;
  TQtApplication& operator=(const TQtApplication&) = delete;

  void SetTitle(const std::string& title);
  const std::string& Title() const { return title_; }
  // The program's icon, for the tray and the clock window.
  const QIcon& Icon() const { return *icon_; }
  // There is no application window; showing it ends the minimised state, so the next
  // minimise is reported again.
  void Show();
  // Already minimised (or hidden in the tray): nothing, and no event, as on Windows.
  void Minimize();
  void RunMessageLoop();
  void ProcessMessages();
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Takes the instance lock `name`; true when another copy already holds it.
  bool AnotherInstanceRunning(const std::string& name);

 private:
  TEventRoute& route_;
  std::unique_ptr<QIcon> icon_;
  std::string title_;
  TInstanceLock lock_;
  bool minimized_ = false;
  bool terminated_ = false;
};

}  // namespace velmora::qt
