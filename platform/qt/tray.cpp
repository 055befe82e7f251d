#include "platform/qt/tray.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QStyleHints>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/qt/menu_property.h"
#include "platform/qt/open_dialog.h"
#include "platform/qt/x11_window_state.h"

namespace velmora::qt {

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
// Hosts own "org.kde.StatusNotifierHost-PID" (Plasma, xfce4-panel, lxqt-panel): no
// name space of its own, so the watch takes in org.kde and keeps the hosts' names.
const QString kHostPrefix = QStringLiteral("org.kde.StatusNotifierHost");
const QString kHostNameSpace = QStringLiteral("org.kde*");

std::set<QString> HostNamesNow() {
  std::set<QString> names;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || bus.interface() == nullptr) return names;
  const QDBusReply<QStringList> reply = bus.interface()->registeredServiceNames();
  if (!reply.isValid()) return names;
  for (const QString& name : reply.value()) {
    if (name.startsWith(kHostPrefix)) names.insert(name);
  }
  return names;
}

// True when a panel's status-notifier host is registered with the watcher: what makes
// Qt put its icon on D-Bus.
bool StatusNotifierHostRegistered() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || bus.interface() == nullptr ||
      !bus.interface()->isServiceRegistered(kWatcherService)) {
    return false;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      kWatcherService, QStringLiteral("/StatusNotifierWatcher"),
      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  call << kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
  const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
  return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool();
}

}  // namespace

// Watches the press that closes the menu an icon click opened: with the menu up, the
// second press of a double click on an XEmbed icon lands on the menu, not on the icon.
class TMenuPressFilter final : public QObject {
 public:
  explicit TMenuPressFilter(TQtTray& tray) : tray_(tray) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
      // Trap: the menu opens with its corner at the pointer, so the second press of a
      // double click lands on the menu's first item, not outside it; time and distance
      // tell it from a pick.
      const auto* press = static_cast<QMouseEvent*>(event);
      if (press->button() == Qt::LeftButton &&
          tray_.SecondPress(press->globalPosition().toPoint())) {
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  TQtTray& tray_;
};

TQtTray::TQtTray(TEventRoute& route, const QIcon& icon, const TOpenDialog& openDialog)
    : route_(route), icon_(icon), open_dialog_(openDialog), poll_(std::make_unique<QTimer>()) {
  poll_->setInterval(kTrayPollMs);
  QObject::connect(poll_.get(), &QTimer::timeout, [this] { LookForTray(); });
}

TQtTray::~TQtTray() {
  Stop();
  // The icon and the menu go before the filter watching the menu's presses.
  tray_.reset();
  menu_.reset();
}

void TQtTray::Stop() {
  stopped_ = true;
  poll_->stop();
}

TQtTray::TKind TQtTray::TrayNow() const {
  // Once Qt has made its icon, only the protocol it chose counts.
  switch (kind_) {
    case TKind::StatusNotifier:
      return HostThere() ? TKind::StatusNotifier : TKind::None;
    case TKind::XEmbed:
      return XEmbedTrayOwned() ? TKind::XEmbed : TKind::None;
    case TKind::None:
      break;
  }
  if (HostThere()) return TKind::StatusNotifier;
  if (XEmbedTrayOwned()) return TKind::XEmbed;
  return TKind::None;
}

bool TQtTray::HostThere() const {
  // Once a host has named itself on the bus, only a host still owning its name
  // counts, whatever the watcher says; a watcher whose hosts never show a name is
  // taken at its word.
  if (hosts_named_ && hosts_.empty()) return false;
  return StatusNotifierHostRegistered();
}

void TQtTray::HostOwnerChanged(const QString& name, const QString& newOwner) {
  if (!name.startsWith(kHostPrefix)) return;
  if (newOwner.isEmpty()) {
    hosts_.erase(name);
    // The host the icon was in is gone: the clock must not stay hidden in it.
    if (hosts_.empty() && kind_ == TKind::StatusNotifier) Gone();
    return;
  }
  hosts_.insert(name);
  hosts_named_ = true;
  if (poll_->isActive()) LookForTray();
}

bool TQtTray::Shown() const {
  return tray_ && tray_->isVisible() && present_;
}

void TQtTray::Watch() {
  if (watcher_) return;
  // The panel's watcher leaving the bus takes the icon with it; one coming (back) may
  // bring a host. Both are told at once, with no polling.
  watcher_ = std::make_unique<QDBusServiceWatcher>(
      kWatcherService, QDBusConnection::sessionBus(),
      QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration);
  QObject::connect(watcher_.get(), &QDBusServiceWatcher::serviceUnregistered, poll_.get(), [this] {
    if (kind_ == TKind::StatusNotifier) Gone();
  });
  QObject::connect(watcher_.get(), &QDBusServiceWatcher::serviceRegistered, poll_.get(), [this] {
    if (poll_->isActive()) LookForTray();
  });
  host_watcher_ = std::make_unique<QDBusServiceWatcher>(
      kHostNameSpace, QDBusConnection::sessionBus(), QDBusServiceWatcher::WatchForOwnerChange);
  QObject::connect(host_watcher_.get(), &QDBusServiceWatcher::serviceOwnerChanged, poll_.get(),
                   [this](const QString& name, const QString&, const QString& newOwner) {
                     HostOwnerChanged(name, newOwner);
                   });
  // Listed after the watch is set, so no host that comes or goes in between is missed.
  hosts_ = HostNamesNow();
  if (!hosts_.empty()) hosts_named_ = true;
}

void TQtTray::Gone() {
  if (!present_ || stopped_) return;
  present_ = false;
  xembed_watch_.reset();
  // Qt's icon would wait on a bus name or a window nobody shows; it is made visible
  // again when a tray comes back, which the poll waits for.
  if (tray_) tray_->hide();
  poll_->start();
  route_.Deliver([](TFormEvents& events) { events.OnTrayGone(); });
}

void TQtTray::LookForTray() {
  if (stopped_ || TrayNow() == TKind::None) return;
  poll_->stop();
  route_.Deliver([](TFormEvents& events) { events.OnTrayAppeared(); });
}

void TQtTray::TellNoTray() {
  // Said once: the clock looks again every few seconds and would repeat it.
  if (std::exchange(told_no_tray_, true)) return;
  const QDBusConnection bus = QDBusConnection::sessionBus();
  QByteArray why;
  if (!bus.isConnected()) {
    // A bare X session or ssh -X: no bus, and none that could be started.
    why = "no D-Bus session bus (" + bus.lastError().message().toLocal8Bit() +
          ") and no XEmbed tray on this display";
  } else {
    why = "no status-notifier host on the session bus and no XEmbed tray on this display";
  }
  std::fprintf(stderr,
               "velmora: no tray icon: %s; the clock stays on screen, its menu is on a right "
               "click on the face\n",
               why.constData());
}

void TQtTray::Remove() {
  poll_->stop();
  present_ = false;
  xembed_watch_.reset();
  if (tray_) tray_->hide();
}

bool TQtTray::Show(const std::string& tip) {
  Watch();
  const TKind kind = TrayNow();
  if (kind == TKind::None) {
    // No tray to show the icon in (yet): the shell keeps the clock on screen, and the
    // poll tells it when a tray turns up.
    present_ = false;
    TellNoTray();
    if (!stopped_) poll_->start();
    return false;
  }
  tip_ = tip;
  if (!tray_) {
    // Trap: Qt 6 decides once per process, when it first looks, whether its icons go
    // to a status-notifier host (QSystemTrayIcon::isSystemTrayAvailable() looks too).
    // Made only now that a tray is there, the icon goes to a panel that started after
    // the clock, as at login.
    tray_ = std::make_unique<QSystemTrayIcon>(icon_);
    kind_ = kind;
    if (kind == TKind::StatusNotifier) AnswerMenuGetProperty();
    // Queued: a status-notifier host's Activate is a D-Bus call, and a menu opened
    // inside it would hold back the call's reply until the menu closed.
    QObject::connect(
        tray_.get(), &QSystemTrayIcon::activated, tray_.get(),
        [this](QSystemTrayIcon::ActivationReason reason) { Activated(reason); },
        Qt::QueuedConnection);
  }
  tray_->setToolTip(QString::fromStdString(tip_));
  if (menu_) tray_->setContextMenu(menu_.get());
  tray_->show();
  present_ = true;
  // An XEmbed tray that goes away tells nobody: its manager window's end is watched.
  if (kind_ == TKind::XEmbed) xembed_watch_ = WatchXEmbedTray(poll_.get(), [this] { Gone(); });
  return true;
}

void TQtTray::Activated(int reason) {
  // One box or dialog at a time: a click on the icon while one is open raises it.
  if (open_dialog_.BringToFront()) return;
  switch (reason) {
    case QSystemTrayIcon::Trigger:
      // A status-notifier host turns each press of a double click into an Activate of
      // its own, about 100 ms apart; the second one is the double click.
      if (!SecondPress(QCursor::pos())) FirstPress(QCursor::pos());
      break;
    case QSystemTrayIcon::Context:
      // An XEmbed tray icon has already popped the context menu up itself.
      if (!menu_ || !menu_->isVisible()) QueueClick();
      break;
    case QSystemTrayIcon::DoubleClick:
      SecondPress(QCursor::pos());
      break;
    default:
      break;
  }
}

void TQtTray::FirstPress(QPoint at) {
  // Right after a double click a press is no first press of another: a closing menu
  // may pass the same press on to the icon.
  if (after_double_.isValid() && after_double_.elapsed() < QApplication::doubleClickInterval()) {
    return;
  }
  first_press_.start();
  first_press_at_ = at;
  // The menu opens at once, as on Windows, unless the second press comes before it.
  popup_pending_ = true;
  QTimer::singleShot(0, poll_.get(), [this] {
    if (!std::exchange(popup_pending_, false) || stopped_) return;
    route_.Deliver([](TFormEvents& events) { events.OnTrayClick(); });
  });
}

bool TQtTray::SecondPress(QPoint at) {
  const int distance = std::max(QGuiApplication::styleHints()->mouseDoubleClickDistance(), 4);
  if (!first_press_.isValid() || first_press_.elapsed() >= QApplication::doubleClickInterval() ||
      (at - first_press_at_).manhattanLength() > 2 * distance) {
    return false;
  }
  first_press_.invalidate();
  after_double_.start();
  // The menu the first press opened closes, whoever shows it, or never opens; the
  // clock comes.
  popup_pending_ = false;
  if (menu_ && menu_->isVisible()) menu_->hide();
  QueueDoubleClick();
  return true;
}

void TQtTray::HostMenuShown() {
  // A host that shows the exported menu itself (GNOME's AppIndicator extension) opened
  // it for a press on the icon: that is the first press, so an Activate within the
  // double-click time shows the clock rather than a second menu of the clock's own.
  if (own_menu_open_) return;
  first_press_.start();
  first_press_at_ = QCursor::pos();
}

void TQtTray::QueueClick() {
  QTimer::singleShot(0, poll_.get(), [this] {
    if (!stopped_) route_.Deliver([](TFormEvents& events) { events.OnTrayClick(); });
  });
}

void TQtTray::QueueDoubleClick() {
  QTimer::singleShot(0, poll_.get(), [this] {
    if (!stopped_) route_.Deliver([](TFormEvents& events) { events.OnTrayDoubleClick(); });
  });
}

TPoint TQtTray::CursorPos() const {
  const QPoint p = QCursor::pos();
  return {p.x(), p.y()};
}

void TQtTray::BuildMenu(const std::vector<std::string>& captions) {
  if (menu_ && captions == menu_captions_) return;
  if (!menu_) {
    menu_ = std::make_unique<QMenu>();
    press_filter_ = std::make_unique<TMenuPressFilter>(*this);
    menu_->installEventFilter(press_filter_.get());
    QObject::connect(menu_.get(), &QMenu::aboutToShow, poll_.get(), [this] { HostMenuShown(); });
  }
  menu_->clear();
  menu_captions_ = captions;
  for (std::size_t i = 0; i < captions.size(); ++i) {
    QAction* action = menu_->addAction(QString::fromStdString(captions[i]));
    const int index = static_cast<int>(i);
    // The chosen item is a separate event after the menu has closed, whichever way it
    // was chosen: from this menu on screen, or from a status-notifier host's copy.
    QObject::connect(
        action, &QAction::triggered, menu_.get(),
        [this, index] {
          if (open_dialog_.BringToFront() || stopped_) return;
          route_.Deliver([index](TFormEvents& events) { events.OnMenuCommand(index); });
        },
        Qt::QueuedConnection);
  }
  if (tray_) tray_->setContextMenu(menu_.get());
}

void TQtTray::SetMenu(const std::vector<std::string>& captions) {
  BuildMenu(captions);
}

void TQtTray::PopupMenu(const std::vector<std::string>& captions, TPoint at) {
  BuildMenu(captions);
  // exec() returns when the menu has closed; the triggered item is queued behind it.
  own_menu_open_ = true;
  menu_->exec(QPoint(at.X, at.Y));
  own_menu_open_ = false;
}

}  // namespace velmora::qt
