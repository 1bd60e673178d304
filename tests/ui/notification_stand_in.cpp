#include "tests/ui/notification_stand_in.h"

namespace tessaly::testing {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

}  // namespace

NotificationStandIn::NotificationStandIn()
    : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                         QStringLiteral("notification-stand-in"))) {
  serving_ = bus_.isConnected() &&
             bus_.registerObject(kPath, this, QDBusConnection::ExportAllSlots) &&
             bus_.registerService(kService);
}

NotificationStandIn::~NotificationStandIn() {
  bus_.unregisterService(kService);
  bus_.unregisterObject(kPath);
  QDBusConnection::disconnectFromBus(QStringLiteral("notification-stand-in"));
}

uint NotificationStandIn::Notify(const QString& appName, uint, const QString& appIcon,
                                 const QString& summary, const QString& body, const QStringList&,
                                 const QVariantMap& hints, int) {
  calls_.push_back({appName, appIcon, summary, body, hints});
  return static_cast<uint>(calls_.size());
}

}  // namespace tessaly::testing
