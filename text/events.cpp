#include "text/events.h"

#include <atomic>

namespace tessaly {
namespace {
std::atomic<EventProcessor> installed{nullptr};
}  // namespace

void SetEventProcessor(EventProcessor processor) { installed.store(processor); }

void ProcessEvents() {
  if (EventProcessor processor = installed.load(std::memory_order_relaxed)) processor();
}

}  // namespace tessaly
