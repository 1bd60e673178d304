#pragma once
// The one way work reaches the window's thread from another thread: through
// Qt's event queue, to an inbox that lives there. ThreadSanitizer cannot see
// that the queue hands the work over under Qt's own lock (Qt is not built with
// it), so the poster marks the posted event handed over and the inbox marks
// it taken over before it reads anything the poster wrote.

#include <QObject>
#include <functional>

namespace tessaly {

class WindowThreadInbox : public QObject {
 public:
  // Work still queued when the inbox goes is dropped with it: give it a parent
  // whose end should end the work too.
  using QObject::QObject;

  // From any thread: runs the work on the inbox's thread, after the work
  // posted to it before at the same priority.
  void Post(std::function<void()> work, Qt::EventPriority priority = Qt::NormalEventPriority);

 protected:
  bool event(QEvent* event) override;
};

// An inbox on the application's main thread that lasts as long as the
// application, for work whose receiver checks for itself that it is still
// there. First called on the main thread, after the application was made.
WindowThreadInbox& ApplicationInbox();

}  // namespace tessaly
