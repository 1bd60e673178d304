#include "ui/desktop_notification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QStringList>
#include <QVariantMap>

namespace tessaly {
namespace {

constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kInterface[] = "org.freedesktop.Notifications";
// The service picks its own time for the message to stay.
constexpr int kServersTimeout = -1;

}  // namespace

void NotifyDesktop(const QString& summary, const QString& body) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage call =
      QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                     QString::fromLatin1(kInterface), QStringLiteral("Notify"));
  // The desktop entry names the program and its icon alike.
  const QString entry = QGuiApplication::desktopFileName();
  QVariantMap hints;
  if (!entry.isEmpty()) hints.insert(QStringLiteral("desktop-entry"), entry);
  // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout)
  call << QGuiApplication::applicationDisplayName() << 0u << entry << summary
       << body.toHtmlEscaped() << QStringList() << hints << kServersTimeout;
  // Fire and forget: the answer (an id, or "no such service") is not needed,
  // and waiting for it would hold the window's thread.
  static_cast<void>(bus.send(call));
}

}  // namespace tessaly
