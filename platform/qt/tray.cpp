#include "platform/qt/tray.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>

#include "platform/qt/open_dialog.h"

namespace velmora::qt {

TQtTray::TQtTray(TEventRoute& route, const QIcon& icon, const TOpenDialog& openDialog)
    : route_(route),
      icon_(icon),
      open_dialog_(openDialog),
      poll_(std::make_unique<QTimer>()),
      click_(std::make_unique<QTimer>()) {
  click_->setSingleShot(true);
  QObject::connect(click_.get(), &QTimer::timeout, [this] { QueueCallback(TrayLButtonDown); });
  poll_->setInterval(kTrayPollMs);
  QObject::connect(poll_.get(), &QTimer::timeout, [this] {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    poll_->stop();
    // The shell adds its icon again, as after a new taskbar on Windows.
    if (!stopped_) route_.Deliver([](TFormEvents& events) { events.OnTaskbarCreated(); });
  });
}

TQtTray::~TQtTray() {
  Stop();
}

void TQtTray::Stop() {
  stopped_ = true;
  click_->stop();
  poll_->stop();
}

bool TQtTray::Shown() const {
  return tray_ && tray_->isVisible();
}

bool TQtTray::NotifyIcon(TNotifyAction action, const TNotifyIconData& data) {
  if (action == TNotifyAction::Delete) {
    poll_->stop();
    if (tray_) tray_->hide();
    return true;
  }
  // As on Windows, a modify succeeds only for an icon that is there.
  if (action == TNotifyAction::Modify) return Shown();
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    // No tray to show the icon in (yet): the shell keeps the clock on screen, and the
    // poll tells it when a tray turns up.
    if (!stopped_) poll_->start();
    return false;
  }
  const auto end = std::find(data.szTip.begin(), data.szTip.end(), '\0');
  tip_.assign(data.szTip.begin(), end);
  if (!tray_) {
    tray_ = std::make_unique<QSystemTrayIcon>(icon_);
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
  return true;
}

void TQtTray::Activated(int reason) {
  // One box or dialog at a time: a click on the icon while one is open raises it.
  if (open_dialog_.BringToFront()) return;
  switch (reason) {
    case QSystemTrayIcon::Trigger:
      // Trap: a menu opened at the first press of a double click grabs the pointer,
      // and the second press only closes it again, so the double click never reaches
      // the icon. The menu waits for the double-click time instead.
      if (!click_->isActive()) click_->start(QApplication::doubleClickInterval());
      break;
    case QSystemTrayIcon::Context:
      // An XEmbed tray icon has already popped the context menu up itself.
      if (!menu_ || !menu_->isVisible()) QueueCallback(TrayLButtonDown);
      break;
    case QSystemTrayIcon::DoubleClick:
      click_->stop();
      QueueCallback(TrayLButtonDblClk);
      break;
    default:
      break;
  }
}

void TQtTray::QueueCallback(std::uint32_t code) {
  QTimer::singleShot(0, click_.get(), [this, code] {
    if (stopped_) return;
    route_.Deliver([code](TFormEvents& events) { events.OnTrayCallback(TrayIconId, code); });
  });
}

TPoint TQtTray::CursorPos() const {
  const QPoint p = QCursor::pos();
  return {p.x(), p.y()};
}

void TQtTray::BuildMenu(const std::vector<std::string>& captions) {
  if (menu_ && captions == menu_captions_) return;
  if (!menu_) menu_ = std::make_unique<QMenu>();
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
  menu_->exec(QPoint(at.X, at.Y));
}

}  // namespace velmora::qt
