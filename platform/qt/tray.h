// The tray icon and its menu on Qt. Where no tray is there (yet), the icon is asked
// for again when one turns up; the shell then adds it as after a new taskbar.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/event_route.h"
#include "platform/tray.h"

class QIcon;
class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace velmora::qt {

class TOpenDialog;

// How often the clock looks for a tray while it has none to put its icon in.
inline constexpr int kTrayPollMs = 3000;

class TQtTray {
 public:
  TQtTray(TEventRoute& route, const QIcon& icon, const TOpenDialog& openDialog);
  ~TQtTray();
  TQtTray(const TQtTray&) = delete;
  TQtTray& operator=(const TQtTray&) = delete;

  bool NotifyIcon(TNotifyAction action, const TNotifyIconData& data);
  TPoint CursorPos() const;
  void SetMenu(const std::vector<std::string>& captions);
  void PopupMenu(const std::vector<std::string>& captions, TPoint at);
  // True while the icon is in a tray.
  bool Shown() const;
  // Reports a click on the icon, as the tray itself would, from the event loop.
  void QueueCallback(std::uint32_t code);
  // The program is ending: no more clicks, polls or menu commands reach the shell.
  void Stop();

 private:
  void Activated(int reason);
  void BuildMenu(const std::vector<std::string>& captions);

  TEventRoute& route_;
  const QIcon& icon_;
  const TOpenDialog& open_dialog_;
  std::unique_ptr<QTimer> poll_;
  std::unique_ptr<QTimer> click_;  // a click on the icon waits here to see if a second one follows
  std::unique_ptr<QMenu> menu_;    // before the icon, which shows it: the icon goes first
  std::vector<std::string> menu_captions_;
  std::unique_ptr<QSystemTrayIcon> tray_;
  std::string tip_;
  bool stopped_ = false;
};

}  // namespace velmora::qt
