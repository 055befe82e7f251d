// The tray icon and its menu on Qt. Where no tray is there (yet), or the tray goes
// away, the clock is told when one turns up, and shows its icon again.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QPoint>

#include "platform/qt/event_route.h"
#include "platform/tray.h"

class QAbstractNativeEventFilter;
class QDBusServiceWatcher;
class QIcon;
class QString;
class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace velmora::qt {

class TOpenDialog;
class TMenuPressFilter;

// How often the clock looks for a tray while it has none to put its icon in.
inline constexpr int kTrayPollMs = 3000;

class TQtTray {
 public:
  TQtTray(TEventRoute& route, const QIcon& icon, const TOpenDialog& openDialog);
  ~TQtTray();
  TQtTray(const TQtTray&) = delete;
  TQtTray& operator=(const TQtTray&) = delete;

  // Shows the icon with `tip` in the tray there is: true when a tray holds it now.
  bool Show(const std::string& tip);
  void Remove();
  TPoint CursorPos() const;
  void SetMenu(const std::vector<std::string>& captions);
  void PopupMenu(const std::vector<std::string>& captions, TPoint at);
  // True while the icon is in a tray that is there.
  bool Shown() const;
  // A press on the icon, or one that closes the menu a press on it opened: true when
  // it is the second press of a double click, which closes that menu and shows the
  // clock.
  bool SecondPress(QPoint at);
  // Reports a click or a double click on the icon, as the tray itself would, from the
  // event loop.
  void QueueClick();
  void QueueDoubleClick();
  // The program is ending: no more clicks, polls or menu commands reach the shell.
  void Stop();

 private:
  enum class TKind { None, StatusNotifier, XEmbed };

  void Activated(int reason);
  void FirstPress(QPoint at);
  void HostMenuShown();
  void BuildMenu(const std::vector<std::string>& captions);
  TKind TrayNow() const;
  bool HostThere() const;
  void HostOwnerChanged(const QString& name, const QString& newOwner);
  void Watch();
  void Gone();
  void LookForTray();
  void TellNoTray();

  TEventRoute& route_;
  const QIcon& icon_;
  const TOpenDialog& open_dialog_;
  std::unique_ptr<QTimer> poll_;
  std::unique_ptr<QDBusServiceWatcher> watcher_;
  // The panels' status-notifier hosts by bus name. A watcher may go on saying a host
  // is registered after the host's process is gone (kded, once plasmashell is killed).
  std::unique_ptr<QDBusServiceWatcher> host_watcher_;
  std::set<QString> hosts_;
  bool hosts_named_ = false;  // some host has shown its name on this bus
  std::unique_ptr<QAbstractNativeEventFilter> xembed_watch_;  // the XEmbed tray's end
  std::unique_ptr<TMenuPressFilter> press_filter_;
  std::unique_ptr<QMenu> menu_;  // before the icon, which shows it: the icon goes first
  std::vector<std::string> menu_captions_;
  std::unique_ptr<QSystemTrayIcon> tray_;
  TKind kind_ = TKind::None;   // the protocol Qt chose for the icon
  bool present_ = false;       // the icon is in a tray that is there
  QElapsedTimer first_press_;  // the first press of a possible double click on the icon
  QPoint first_press_at_;
  QElapsedTimer after_double_;  // the double click just handled
  bool own_menu_open_ = false;  // the menu is up on the screen as the clock's own popup
  bool popup_pending_ = false;  // a first press's menu is queued, not yet open
  std::string tip_;
  bool stopped_ = false;
  bool told_no_tray_ = false;  // the line on standard error that says why is out
};

}  // namespace velmora::qt
