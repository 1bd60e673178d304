#pragma once
// Internal: where an exchange runs and how its caller waits for it, the same
// for every kind of exchange (a page request, a JSON-RPC call). A step's thread
// does the exchange itself; any other caller hands it to a worker thread and
// waits for it. Either way the time-out and a stop of the calling step end it
// alike.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "web/exchange_outcome.h"

namespace tessaly {

// One exchange's work. Run does the transfer and keeps what it brought back in
// the object itself; its caller reads that only when the exchange finished.
class TimedWork {
 public:
  virtual ~TimedWork() = default;
  // `deadline` is given when the work runs on the caller's own thread: the
  // transfer then watches the time itself. On a worker the caller watches it.
  virtual ExchangeOutcome Run(std::optional<std::chrono::steady_clock::time_point> deadline) = 0;
};

enum class TimedEnding { finished, timedOut, stopped };

struct TimedResult {
  TimedEnding ending = TimedEnding::timedOut;
  ExchangeOutcome outcome;  // how the transfer ended; set when `finished`
};

// Runs the work under the time-out (in milliseconds; 0 or less always times
// out) and the calling step's stop. An exchange that ends at or after the
// deadline counts as timed out. Does not return before the transfer has ended,
// even when it was abandoned (for at most a couple of seconds should libcurl
// hang on a worker). The work is shared with the worker, which may outlive
// the call when it is abandoned.
TimedResult RunTimed(const std::shared_ptr<TimedWork>& work, std::int64_t timeoutMs);

}  // namespace tessaly
