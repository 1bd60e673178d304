#include "web/thread.h"

#include <system_error>
#include <thread>

namespace tessaly {
namespace {
thread_local ThreadHandle currentControl;
}  // namespace

bool ThreadControl::StopRequested() const {
  std::lock_guard lock(mutex_);
  return stopRequested_;
}

std::uint64_t ThreadControl::AddWakeUp(std::function<void()> wakeUp) {
  std::lock_guard lock(mutex_);
  if (stopRequested_) wakeUp();
  wakeUps_.emplace_back(++nextToken_, std::move(wakeUp));
  return nextToken_;
}

void ThreadControl::RemoveWakeUp(std::uint64_t token) {
  std::lock_guard lock(mutex_);
  std::erase_if(wakeUps_, [token](const auto& entry) { return entry.first == token; });
}

void ThreadControl::RequestStop() {
  // Wake-ups run under the lock, so one being removed never runs after its
  // owner has gone.
  std::lock_guard lock(mutex_);
  stopRequested_ = true;
  for (auto& [token, wakeUp] : wakeUps_) wakeUp();
}

ThreadHandle StartThread(std::function<void()> routine) {
  auto control = std::make_shared<ThreadControl>();
  try {
    std::thread([control, routine = std::move(routine)] {
      currentControl = control;
      routine();
      currentControl.reset();
    }).detach();
  } catch (const std::system_error&) {
    return nullptr;
  }
  return control;
}

bool StopThread(const ThreadHandle& thread) {
  if (!thread) return false;
  thread->RequestStop();
  return true;
}

ThreadHandle CurrentThreadControl() { return currentControl; }

bool CurrentThreadStopRequested() {
  return currentControl != nullptr && currentControl->StopRequested();
}

}  // namespace tessaly
