/*
 * Carries callables to the thread an inbox lives on: Post wraps each in an event, and event() runs
 * it when that thread's event loop delivers it.
 */
#include "ui/post_to_window_thread.h"

#include <QCoreApplication>
#include <QEvent>

#include "ui/thread_handoff_annotations.h"

namespace tessaly {
namespace {

class PostedWork : public QEvent {
 public:
  explicit PostedWork(std::function<void()> work) : QEvent(Kind()), work_(std::move(work)) {}
  static QEvent::Type Kind() {
    // Registered once, on first use, so posting and receiving compare the same type.
    static const auto kind = static_cast<QEvent::Type>(QEvent::registerEventType());
    return kind;
  }
  void Run() const { work_(); }

 private:
  std::function<void()> work_;
};

}  // namespace

void WindowThreadInbox::Post(std::function<void()> work, Qt::EventPriority priority) {
  auto* event = new PostedWork(std::move(work));
  // Must come before postEvent, after which Qt owns the event and may already have run and deleted
  // it.
  MarkHandedOver(event);
  QCoreApplication::postEvent(this, event, priority);
}

bool WindowThreadInbox::event(QEvent* event) {
  // Before the event is read: the work and all the poster wrote before it.
  MarkTakenOver(event);
  if (event->type() != PostedWork::Kind()) return QObject::event(event);
  static_cast<PostedWork*>(event)->Run();
  return true;
}

WindowThreadInbox& ApplicationInbox() {
  static auto* inbox = new WindowThreadInbox(QCoreApplication::instance());
  return *inbox;
}

}  // namespace tessaly
