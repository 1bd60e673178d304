#pragma once
// A message on the desktop through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus). Sent without waiting
// for an answer: with no session bus, or no service on it, nothing shows and
// nothing waits.

#include <QString>

namespace tessaly {

// `summary` as the notification's title; `body` as plain text (escaped for
// the services that read markup there).
void NotifyDesktop(const QString& summary, const QString& body);

}  // namespace tessaly
