#include "web/timed_exchange.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "text/clock.h"
#include "text/events.h"
#include "web/http_transfer.h"
#include "web/thread.h"

namespace tessaly {
namespace {

// How long a stopped worker may take to let go of its connection. A stop
// breaks its transfer within one poll, so this bound is only reached when
// libcurl itself hangs; the caller then moves on regardless.
constexpr auto kLongestWorkerEnd = std::chrono::seconds(2);

// What the caller and its worker share. The worker hands its result over only
// while the caller still waits; once the caller has moved on it writes nothing.
struct Exchange {
  std::mutex mutex;
  std::condition_variable changed;
  std::shared_ptr<TimedWork> work;
  ExchangeOutcome outcome;
  bool finished = false;     // the worker handed its result over
  bool workerEnded = false;  // its transfer is over and its connection closed
  bool abandoned = false;    // the caller has moved on
  bool callerStopped = false;

  void RunWorker() {
    // The caller reads what the work brought back only once this worker
    // handed it over, under the lock.
    const ExchangeOutcome ended = work->Run(std::nullopt);
    {
      std::lock_guard lock(mutex);
      workerEnded = true;
      if (!abandoned && !CurrentThreadStopRequested()) {
        outcome = ended;
        finished = true;
      }
    }
    // After the lock is let go, so the caller does not wake only to wait for it.
    // The worker's own share of the exchange keeps it alive until then.
    changed.notify_all();
  }
};

// Milliseconds since `start` on the wrapping 32-bit clock.
std::int64_t ElapsedSince(std::int32_t start) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(GetUptimeMs()) -
                                   static_cast<std::uint32_t>(start));
}

// On the calling thread, a step's: the transfer itself watches the deadline
// and the step's stop.
TimedResult ExchangeOnThisThread(TimedWork& work, std::int64_t timeoutMs,
                                 const ThreadControl& caller) {
  const std::int32_t start = GetUptimeMs();
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(std::max<std::int64_t>(timeoutMs, 0));
  TimedResult result;
  result.outcome = work.Run(deadline);
  if (caller.StopRequested()) {
    result.ending = TimedEnding::stopped;
  } else if (result.outcome.end == ExchangeEnd::timedOut || ElapsedSince(start) >= timeoutMs) {
    // As on a worker, an exchange that ends at or after the deadline counts as timed out.
    result.ending = TimedEnding::timedOut;
  } else {
    result.ending = TimedEnding::finished;
  }
  return result;
}

// On a worker thread, while the caller waits for it up to the time-out or
// until the caller, when it is a step, is stopped; the caller's pending events
// are processed after each wake-up.
TimedResult ExchangeOnWorker(const std::shared_ptr<TimedWork>& work, std::int64_t timeoutMs,
                             const ThreadHandle& caller) {
  auto exchange = std::make_shared<Exchange>();
  exchange->work = work;

  // A worker that cannot start simply never finishes: the wait runs into its time-out.
  const ThreadHandle worker = StartThread([exchange] { exchange->RunWorker(); });
  const std::int32_t start = GetUptimeMs();

  // A step thread that is stopped stops waiting at once.
  const std::uint64_t wakeUp = caller == nullptr ? 0 : caller->AddWakeUp([exchange] {
    std::lock_guard lock(exchange->mutex);
    exchange->callerStopped = true;
    exchange->changed.notify_all();
  });

  bool timedOut = false;
  while (true) {
    bool ended = false;
    {
      std::unique_lock lock(exchange->mutex);
      // Each pass waits the full time-out again, as the deadline test below decides.
      ended = exchange->changed.wait_for(
          lock, std::chrono::milliseconds(std::max<std::int64_t>(timeoutMs, 0)),
          [&] { return exchange->finished || exchange->callerStopped; });
    }
    // A worker that ends at or after the deadline counts as timed out.
    timedOut = ElapsedSince(start) >= timeoutMs;
    ProcessEvents();
    if (ended || timedOut) break;
  }
  if (caller != nullptr) caller->RemoveWakeUp(wakeUp);
  StopThread(worker);

  TimedResult result;
  bool finished = false;
  bool callerStopped = false;
  {
    std::unique_lock lock(exchange->mutex);
    exchange->abandoned = true;
    finished = exchange->finished;
    callerStopped = exchange->callerStopped;
    if (finished) result.outcome = exchange->outcome;
    // An abandoned exchange is over before the caller moves on: a request the
    // caller sends next never overlaps the connection of this one.
    if (worker != nullptr)
      exchange->changed.wait_for(lock, kLongestWorkerEnd, [&] { return exchange->workerEnded; });
  }
  if (callerStopped) {
    result.ending = TimedEnding::stopped;
  } else if (timedOut || !finished) {
    result.ending = TimedEnding::timedOut;
  } else {
    result.ending = TimedEnding::finished;
  }
  return result;
}

}  // namespace

TimedResult RunTimed(const std::shared_ptr<TimedWork>& work, std::int64_t timeoutMs) {
  // A step's thread would only wait while another thread did the exchange, and
  // handing it over and back costs two wake-ups, more than a short exchange's
  // own work: it does the exchange itself, under the same time-out and stop,
  // where libcurl lets go of an abandoned transfer at once. A thread that
  // processes window events hands it over too; its events are processed once
  // each time the wait wakes (at the end, the time-out or a stop), not while
  // it waits, so the window's own thread never calls this.
  const ThreadHandle caller = CurrentThreadControl();
  return caller != nullptr && !CallerProcessesEvents() && TransferEndsOnTime()
             ? ExchangeOnThisThread(*work, timeoutMs, *caller)
             : ExchangeOnWorker(work, timeoutMs, caller);
}

}  // namespace tessaly
