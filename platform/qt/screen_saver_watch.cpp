#include "platform/qt/screen_saver_watch.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <QStringList>

#include <utility>

namespace velmora::qt {
namespace {

// Each saver's name on the bus, the object that says ActiveChanged(bool), and its
// interface. Only the name's owner is heard: another program on the bus cannot stop the
// clock by saying a saver came on.
struct TSaver {
  const char* service;
  const char* path;
};
constexpr TSaver kSavers[] = {
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"},
    {"org.freedesktop.ScreenSaver", "/ScreenSaver"},  // KDE's screen locker says it here too
    {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver"},
    {"org.mate.ScreenSaver", "/org/mate/ScreenSaver"},
    {"org.xfce.ScreenSaver", "/org/xfce/ScreenSaver"},
};

}  // namespace

TScreenSaverWatch::TScreenSaverWatch(std::function<void()> changed)
    : state_(std::make_unique<QAction>()) {
  // A checkable action keeps the state: QtDBus delivers a signal only to a slot, and
  // setChecked(bool) is one that Qt already has; toggled then says when it changed,
  // once for a saver that says the same twice or on two paths.
  state_->setCheckable(true);
  QObject::connect(state_.get(), &QAction::toggled, state_.get(),
                   [changed = std::move(changed)](bool) { changed(); });
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QStringList services;
  for (const TSaver& saver : kSavers) {
    const QString service = QString::fromLatin1(saver.service);
    bus.connect(service, QString::fromLatin1(saver.path), service, QStringLiteral("ActiveChanged"),
                state_.get(), SLOT(setChecked(bool)));
    if (!services.contains(service)) services << service;
  }
  // A saver that ends while on (it crashed, or was killed) leaves no one to say it is
  // off: its name going off the bus says it.
  owners_ = std::make_unique<QDBusServiceWatcher>();
  owners_->setConnection(bus);
  owners_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
  owners_->setWatchedServices(services);
  QObject::connect(owners_.get(), &QDBusServiceWatcher::serviceUnregistered, state_.get(),
                   [this] { state_->setChecked(false); });
}

TScreenSaverWatch::~TScreenSaverWatch() = default;

bool TScreenSaverWatch::Active() const {
  return state_->isChecked();
}

}  // namespace velmora::qt
