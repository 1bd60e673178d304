#include "web/thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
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

namespace {

// Starting an operating-system thread costs more than a short exchange's own
// work, so a thread whose routine has ended waits a while for the next one.
// The pool and its threads are never destroyed: like any started thread, an
// idle one stays detached and may still be waiting when the process ends.
class ThreadPool {
 public:
  // Hands the routine to an idle thread at once, or answers false.
  bool Hand(std::function<void()>& routine) {
    {
      std::lock_guard lock(mutex_);
      if (idle_ == 0 || next_) return false;
      next_ = std::move(routine);
      --idle_;
    }
    // Outside the lock: the thread woken does not have to wait for it.
    handed_.notify_one();
    return true;
  }

  // Run by a started thread after its first routine: takes the next one
  // handed over, until none comes in time or enough threads wait already.
  void Serve() {
    while (true) {
      std::function<void()> routine;
      {
        std::unique_lock lock(mutex_);
        if (idle_ >= kMostIdle) return;
        ++idle_;
        if (!handed_.wait_for(lock, kLongestIdle, [this] { return next_ != nullptr; })) {
          --idle_;
          return;
        }
        routine = std::move(next_);
        next_ = nullptr;
      }
      routine();
    }
  }

 private:
  static constexpr int kMostIdle = 4;
  static constexpr auto kLongestIdle = std::chrono::seconds(30);

  std::mutex mutex_;
  std::condition_variable handed_;
  int idle_ = 0;
  std::function<void()> next_;  // handed over, not yet taken
};

ThreadPool& Pool() {
  static auto* pool = new ThreadPool();
  return *pool;
}

}  // namespace

ThreadHandle StartThread(std::function<void()> routine) {
  auto control = std::make_shared<ThreadControl>();
  std::function<void()> run = [control, routine = std::move(routine)] {
    currentControl = control;
    routine();
    currentControl.reset();
    --running;
  };
  ++running;
  if (Pool().Hand(run)) return control;
  try {
    std::thread([run = std::move(run)]() mutable {
      run();
      run = nullptr;  // what the routine holds goes now, not when the thread ends
      Pool().Serve();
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
