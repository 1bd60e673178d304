#pragma once
// A stand-in for the desktop's notification service: it takes the name
// org.freedesktop.Notifications on the session bus, over a connection of its
// own, and records every Notify call it gets.

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <vector>

namespace tessaly::testing {

struct NotifyCall {
  QString appName;
  QString appIcon;
  QString summary;
  QString body;
  QVariantMap hints;
};

class NotificationStandIn : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  NotificationStandIn();
  ~NotificationStandIn() override;

  // Whether it holds the service's name and answers on its path.
  bool Serving() const { return serving_; }
  const std::vector<NotifyCall>& Calls() const { return calls_; }

 public slots:
  uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
              const QString& summary, const QString& body, const QStringList& actions,
              const QVariantMap& hints, int expireTimeout);

 private:
  QDBusConnection bus_;
  bool serving_ = false;
  std::vector<NotifyCall> calls_;
};

}  // namespace tessaly::testing
