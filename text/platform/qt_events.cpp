#include "text/platform/qt_events.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include "text/events.h"

namespace tessaly {
namespace {

void ProcessQtEvents() {
  // Worker threads have no dispatcher: nothing to do there. A quit request is
  // not lost here: Qt hands it to the main loop, which ends as asked.
  if (QCoreApplication::instance() == nullptr || QAbstractEventDispatcher::instance() == nullptr)
    return;
  QCoreApplication::processEvents();
}

}  // namespace

void InstallQtEventProcessor() { SetEventProcessor(&ProcessQtEvents); }

}  // namespace tessaly
