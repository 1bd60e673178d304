#pragma once
// Threads that start at once and can be asked to stop. Linux has no safe
// forced stop, so stopping is cooperative: StopThread raises the thread's stop
// flag and runs the wake-ups its code registered (to break out of a wait or a
// transfer); the thread's code checks the flag and ends without touching
// anything it was working for.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tessaly {

class ThreadControl {
 public:
  bool StopRequested() const;
  // Registers a wake-up to run when a stop is requested (at once when one
  // already was). Returns a token for RemoveWakeUp.
  std::uint64_t AddWakeUp(std::function<void()> wakeUp);
  void RemoveWakeUp(std::uint64_t token);
  void RequestStop();

 private:
  mutable std::mutex mutex_;
  bool stopRequested_ = false;
  std::uint64_t nextToken_ = 0;
  std::vector<std::pair<std::uint64_t, std::function<void()>>> wakeUps_;
};

// Null when the thread could not be started. The thread is detached: the
// handle only stops it, and may be dropped at any time. The routine may run on
// a thread that ran an earlier routine and has been waiting for another; it
// starts at once all the same, with its own handle.
using ThreadHandle = std::shared_ptr<ThreadControl>;

ThreadHandle StartThread(std::function<void()> routine);
// Asks the thread to stop, without waiting; false for a null handle.
bool StopThread(const ThreadHandle& thread);
// The control of the calling thread when StartThread started it, else null.
ThreadHandle CurrentThreadControl();
// Whether StopThread was called on the calling thread.
bool CurrentThreadStopRequested();
// How many threads started by StartThread are still running their routine.
int RunningThreads();

}  // namespace tessaly
