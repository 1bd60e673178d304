/*
 * Pairs one callback with the id of the thread that installed it, and runs the callback only when
 * that same thread asks.
 */
#include "text/events.h"

#include <atomic>
#include <thread>

namespace tessaly {
namespace {
std::atomic<EventProcessor> installed{nullptr};
std::atomic<std::thread::id> loopThread{};
}  // namespace

void SetEventProcessor(EventProcessor processor) {
  loopThread.store(std::this_thread::get_id());
  installed.store(processor);
}

bool CallerProcessesEvents() {
  return installed.load(std::memory_order_relaxed) != nullptr &&
         loopThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void ProcessEvents() {
  if (!CallerProcessesEvents()) return;
  // Loaded a second time and tested again, so a processor removed since the check is not called
  // through null.
  if (EventProcessor processor = installed.load(std::memory_order_relaxed)) processor();
}

}  // namespace tessaly
