#include "web/thread.h"

#include <atomic>
#include <system_error>
#include <thread>

namespace tessaly {
namespace {
thread_local ThreadHandle currentControl;
std::atomic<int> running{0};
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
    ++running;
    std::thread([control, routine = std::move(routine)] {
      currentControl = control;
      routine();
      currentControl.reset();
      --running;
    }).detach();
  } catch (const std::system_error&) {
    --running;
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

int RunningThreads() { return running.load(); }

bool CurrentThreadStopRequested() {
  return currentControl != nullptr && currentControl->StopRequested();
}

}  // namespace tessaly
