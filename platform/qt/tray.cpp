// The tray's role of the platform: the icon, its activations, and the one menu.
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>

#include <algorithm>

#include "platform/qt/clock_window.h"
#include "platform/qt/qt_platform.h"

namespace velmora::qt {

bool TQtPlatform::TrayShown() const {
  return tray_ && tray_->isVisible();
}

bool TQtPlatform::NotifyIcon(TNotifyAction action, const TNotifyIconData& data) {
  if (action == TNotifyAction::Delete) {
    tray_poll_.stop();
    if (tray_) tray_->hide();
    return true;
  }
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    // No tray to show the icon in (yet): the shell keeps the clock on screen, and the
    // poll tells it when a tray turns up.
    if (!terminated_) tray_poll_.start();
    return false;
  }
  const auto end = std::find(data.szTip.begin(), data.szTip.end(), '\0');
  tray_tip_.assign(data.szTip.begin(), end);
  if (!tray_) {
    tray_ = std::make_unique<QSystemTrayIcon>(icon_);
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
  return true;
}

void TQtPlatform::TrayActivated(QSystemTrayIcon::ActivationReason reason) {
  // One box or dialog at a time: a click on the icon while one is open raises it.
  if (BringModalToFront()) return;
  switch (reason) {
    case QSystemTrayIcon::Trigger:
      // Trap: a menu opened at the first press of a double click grabs the pointer,
      // and the second press only closes it again, so the double click never reaches
      // the icon. The menu waits for the double-click time instead.
      if (!tray_click_.isActive()) {
        tray_click_.start(QApplication::doubleClickInterval());
      }
      break;
    case QSystemTrayIcon::Context:
      // An XEmbed tray icon has already popped the context menu up itself.
      if (!menu_ || !menu_->isVisible()) QueueTrayCallback(TrayLButtonDown);
      break;
    case QSystemTrayIcon::DoubleClick:
      tray_click_.stop();
      QueueTrayCallback(TrayLButtonDblClk);
      break;
    default:
      break;
  }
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
          if (BringModalToFront()) return;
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
  menu_->exec(QPoint(at.X, at.Y));
}

}  // namespace velmora::qt
