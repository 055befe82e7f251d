// The tray's role of the platform: the icon, its activations, and the one menu.
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMenu>
#include <QMouseEvent>
#include <QStyleHints>

#include <algorithm>

#include "platform/qt/clock_window.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/x11_window_state.h"

namespace velmora::qt {

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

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

bool TMenuPressFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
    const auto* press = static_cast<QMouseEvent*>(event);
    const auto* menu = static_cast<QMenu*>(watched);
    const QPoint at = press->globalPosition().toPoint();
    if (press->button() == Qt::LeftButton && !menu->geometry().contains(at) &&
        platform_.TraySecondPress(at)) {
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

TQtPlatform::TTrayKind TQtPlatform::TrayNow() const {
  // Once Qt has made its icon, only the protocol it chose counts.
  switch (tray_kind_) {
    case TTrayKind::StatusNotifier:
      return StatusNotifierHostRegistered() ? TTrayKind::StatusNotifier : TTrayKind::None;
    case TTrayKind::XEmbed:
      return XEmbedTrayOwned() ? TTrayKind::XEmbed : TTrayKind::None;
    case TTrayKind::None:
      break;
  }
  if (StatusNotifierHostRegistered()) return TTrayKind::StatusNotifier;
  if (XEmbedTrayOwned()) return TTrayKind::XEmbed;
  return TTrayKind::None;
}

bool TQtPlatform::TrayShown() const {
  return tray_ && tray_->isVisible() && tray_present_;
}

void TQtPlatform::WatchTray() {
  if (tray_watcher_) return;
  // The panel's watcher leaving the bus takes the icon with it; one coming (back) may
  // bring a host. Both are told at once, with no polling.
  tray_watcher_ = std::make_unique<QDBusServiceWatcher>(
      kWatcherService, QDBusConnection::sessionBus(),
      QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration);
  QObject::connect(tray_watcher_.get(), &QDBusServiceWatcher::serviceUnregistered, &tick_, [this] {
    if (tray_kind_ == TTrayKind::StatusNotifier) TrayGone();
  });
  QObject::connect(tray_watcher_.get(), &QDBusServiceWatcher::serviceRegistered, &tick_, [this] {
    if (tray_poll_.isActive()) LookForTray();
  });
}

void TQtPlatform::CheckTrayStillThere() {
  // An XEmbed tray that goes away tells nobody; the tick looks every few seconds.
  if (tray_kind_ != TTrayKind::XEmbed || !tray_present_) return;
  if (++ticks_since_tray_check_ < kTrayCheckTicks) return;
  ticks_since_tray_check_ = 0;
  if (!XEmbedTrayOwned()) TrayGone();
}

void TQtPlatform::TrayGone() {
  if (!tray_present_ || terminated_) return;
  tray_present_ = false;
  // Qt's icon would wait on a bus name or a window nobody shows; a new one is made
  // visible when a tray comes back.
  if (tray_) tray_->hide();
  // As after a new taskbar on Windows: the shell tries to add its icon, finds no tray,
  // and brings a hidden clock back; the poll then waits for a tray.
  if (events_ != nullptr) Dispatch([this] { events_->OnTaskbarCreated(); });
}

void TQtPlatform::LookForTray() {
  if (TrayNow() == TTrayKind::None) return;
  tray_poll_.stop();
  // The shell adds its icon again, as after a new taskbar on Windows.
  if (events_ != nullptr && !terminated_) Dispatch([this] { events_->OnTaskbarCreated(); });
}

bool TQtPlatform::NotifyIcon(TNotifyAction action, const TNotifyIconData& data) {
  if (action == TNotifyAction::Delete) {
    tray_poll_.stop();
    tray_present_ = false;
    if (tray_) tray_->hide();
    return true;
  }
  // As on Windows, a modify succeeds only for an icon that is there.
  if (action == TNotifyAction::Modify) return TrayShown();
  WatchTray();
  const TTrayKind kind = TrayNow();
  if (kind == TTrayKind::None) {
    // No tray to show the icon in (yet): the shell keeps the clock on screen, and the
    // poll tells it when a tray turns up.
    tray_present_ = false;
    if (!terminated_) tray_poll_.start();
    return false;
  }
  const auto end = std::find(data.szTip.begin(), data.szTip.end(), '\0');
  tray_tip_.assign(data.szTip.begin(), end);
  if (!tray_) {
    // Trap: Qt 6 decides once per process, when it first looks, whether its icons go
    // to a status-notifier host; made only now that a tray is there, the icon goes to
    // a panel that started after the clock (as at login).
    tray_ = std::make_unique<QSystemTrayIcon>(icon_);
    tray_kind_ = kind;
    // Queued: a status-notifier host's Activate is a D-Bus call, and a menu opened
    // inside it would hold back the call's reply until the menu closed.
    QObject::connect(
        tray_.get(), &QSystemTrayIcon::activated, tray_.get(),
        [this](QSystemTrayIcon::ActivationReason reason) { TrayActivated(reason); },
        Qt::QueuedConnection);
  }
  tray_->setToolTip(QString::fromStdString(tray_tip_));
  if (menu_) tray_->setContextMenu(menu_.get());
  tray_->show();
  tray_present_ = true;
  ticks_since_tray_check_ = 0;
  return true;
}

void TQtPlatform::TrayActivated(QSystemTrayIcon::ActivationReason reason) {
  // One box or dialog at a time: a click on the icon while one is open raises it.
  if (BringOpenDialogToFront()) return;
  switch (reason) {
    case QSystemTrayIcon::Trigger:
      // A status-notifier host turns each press of a double click into an Activate of
      // its own, about 100 ms apart; the second one is the double click.
      if (!TraySecondPress(QCursor::pos())) TrayFirstPress(QCursor::pos());
      break;
    case QSystemTrayIcon::Context:
      // An XEmbed tray icon has already popped the context menu up itself.
      if (!menu_ || !menu_->isVisible()) QueueTrayCallback(TrayLButtonDown);
      break;
    case QSystemTrayIcon::DoubleClick:
      TraySecondPress(QCursor::pos());
      break;
    default:
      break;
  }
}

void TQtPlatform::TrayFirstPress(QPoint at) {
  // The press after a double click is no first press of another for a moment: the
  // press a closing menu passes on to the icon is the same press again.
  if (after_double_.isValid() && after_double_.elapsed() < QApplication::doubleClickInterval()) {
    return;
  }
  first_press_.start();
  first_press_at_ = at;
  // The menu opens at once, as on Windows.
  QueueTrayCallback(TrayLButtonDown);
}

bool TQtPlatform::TraySecondPress(QPoint at) {
  const int distance = QGuiApplication::styleHints()->mouseDoubleClickDistance();
  if (!first_press_.isValid() || first_press_.elapsed() >= QApplication::doubleClickInterval() ||
      (at - first_press_at_).manhattanLength() > std::max(distance, 4) * 2) {
    return false;
  }
  first_press_.invalidate();
  after_double_.start();
  // The menu the first press opened closes, whoever shows it; the clock comes.
  if (menu_ && menu_->isVisible()) menu_->hide();
  QueueTrayCallback(TrayLButtonDblClk);
  return true;
}

void TQtPlatform::HostMenuShown() {
  // A host that shows the exported menu itself (GNOME's AppIndicator extension) opened
  // it for a press on the icon: that counts as the first press, so an Activate that
  // follows within the double-click time shows the clock rather than a second menu.
  if (own_menu_open_) return;
  first_press_.start();
  first_press_at_ = QCursor::pos();
}

void TQtPlatform::QueueTrayCallback(std::uint32_t code) {
  QTimer::singleShot(0, &tick_, [this, code] {
    if (events_ != nullptr && !terminated_) {
      Dispatch([this, code] { events_->OnTrayCallback(TrayIconId, code); });
    }
  });
}

TPoint TQtPlatform::CursorPos() const {
  const QPoint p = QCursor::pos();
  return {p.x(), p.y()};
}

void TQtPlatform::BuildMenu(const std::vector<std::string>& captions) {
  if (menu_ && captions == menu_captions_) return;
  if (!menu_) {
    menu_ = std::make_unique<QMenu>();
    menu_press_filter_ = std::make_unique<TMenuPressFilter>(*this);
    menu_->installEventFilter(menu_press_filter_.get());
    QObject::connect(menu_.get(), &QMenu::aboutToShow, &tick_, [this] { HostMenuShown(); });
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
          if (BringOpenDialogToFront()) return;
          if (events_ != nullptr && !terminated_) {
            Dispatch([this, index] { events_->OnMenuCommand(index); });
          }
        },
        Qt::QueuedConnection);
  }
  if (tray_) tray_->setContextMenu(menu_.get());
}

void TQtPlatform::SetTrayMenu(const std::vector<std::string>& captions) {
  BuildMenu(captions);
}

void TQtPlatform::PopupMenu(const std::vector<std::string>& captions, TPoint at) {
  BuildMenu(captions);
  // exec() returns when the menu has closed; the triggered item is queued behind it.
  own_menu_open_ = true;
  menu_->exec(QPoint(at.X, at.Y));
  own_menu_open_ = false;
}

}  // namespace velmora::qt
