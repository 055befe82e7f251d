#include "platform/qt/menu_property.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <utility>

// Trap: Qt's D-Bus module calls these hooks in the main thread with each method call
// that comes in, before it hands the call to the object. The function is exported
// (QtDBus uses it for its own tests) but declared in no public header.
extern Q_DBUS_EXPORT void qDBusAddSpyHook(void (*hook)(const QDBusMessage&));

namespace velmora::qt {

namespace {

const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");
// Where Qt's tray icon registers its menu, on a connection of its own.
const QString kMenuPath = QStringLiteral("/MenuBar");
// Each tray icon Qt makes for a status-notifier host counts one up in its
// connection's name; the clock makes a new one only when a tray comes back.
constexpr int kIconsToLookAt = 64;

// The connection Qt's current tray icon exports its menu on, or a disconnected one.
QDBusConnection TrayConnection() {
  // Trap: Qt names that connection after the item ("org.kde.StatusNotifierItem-PID-N")
  // and offers no other way to reach it; the hook is told the call, not the connection.
  static int last = 1;
  const QString format = QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QStringLiteral("%1"));
  for (int n = last; n < last + kIconsToLookAt; ++n) {
    QDBusConnection bus(format.arg(n));
    if (bus.isConnected() && bus.objectRegisteredAt(kMenuPath) != nullptr) {
      last = n;
      return bus;
    }
  }
  return QDBusConnection(QString());
}

// The item's properties as GetGroupProperties gives them, which Qt does answer; empty
// for an id the menu does not have.
QVariantMap ItemProperties(QDBusConnection& bus, int id) {
  QDBusMessage get = QDBusMessage::createMethodCall(bus.baseService(), kMenuPath, kMenuInterface,
                                                    QStringLiteral("GetGroupProperties"));
  get << QVariant::fromValue(QList<int>{id}) << QStringList();
  // A call to the connection's own name goes through no bus: Qt runs it here and now.
  const QDBusMessage reply = bus.call(get, QDBus::Block);
  QVariantMap properties;
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return properties;
  // a(ia{sv}): the ids asked for that exist, each with its properties.
  const auto items = qvariant_cast<QDBusArgument>(reply.arguments().constFirst());
  items.beginArray();
  while (!items.atEnd()) {
    int item = 0;
    QVariantMap values;
    items.beginStructure();
    items >> item >> values;
    items.endStructure();
    if (item == id) properties = values;
  }
  items.endArray();
  return properties;
}

void AnswerGetProperty(const QDBusMessage& call) {
  if (call.type() != QDBusMessage::MethodCallMessage ||
      call.member() != QLatin1String("GetProperty") || call.interface() != kMenuInterface ||
      call.path() != kMenuPath || call.signature() != QLatin1String("is")) {
    return;
  }
  QDBusConnection bus = TrayConnection();
  if (!bus.isConnected()) return;
  const int id = call.arguments().at(0).toInt();
  const QString name = call.arguments().at(1).toString();
  const QVariantMap properties = ItemProperties(bus, id);
  // As libdbusmenu answers: an error for an unknown id, and for a property the item
  // does not carry (one left at its default).
  if (properties.isEmpty()) {
    bus.send(call.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                   QStringLiteral("no menu item with id %1").arg(id)));
    return;
  }
  const auto value = properties.constFind(name);
  if (value == properties.constEnd()) {
    bus.send(call.createErrorReply(
        QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
        QStringLiteral("menu item %1 has no property \"%2\"").arg(id).arg(name)));
    return;
  }
  // Qt's own method still runs after this and sends nothing ("QDBusMarshaller: cannot
  // add a null QDBusVariant" in the log): the caller gets this one reply.
  bus.send(call.createReply(QVariant::fromValue(QDBusVariant(*value))));
}

}  // namespace

void AnswerMenuGetProperty() {
  // With a hook installed, each call that comes in passes the main thread's event loop
  // once more before Qt hands it on: one event, and the tray's calls are few.
  static bool installed = false;
  if (std::exchange(installed, true)) return;
  qDBusAddSpyHook(&AnswerGetProperty);
}

}  // namespace velmora::qt
