#include "web/timed_request.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "text/clock.h"
#include "text/code_pages.h"
#include "text/events.h"
#include "text/gbk_literal.h"
#include "text/text_ops.h"
#include "web/http_transfer.h"
#include "web/request_record.h"
#include "web/request_worker.h"
#include "web/thread.h"
#include "web/url_parts.h"

namespace tessaly {
namespace {

constexpr std::int64_t kDefaultTimeoutMs = 60000;
// How long a stopped worker may take to let go of its connection. A stop
// breaks its transfer within one poll, so this bound is only reached when
// libcurl itself hangs; the caller then moves on regardless.
constexpr auto kLongestWorkerEnd = std::chrono::seconds(2);

// What the caller and its worker share. The worker hands its result over only
// while the caller still waits; once the caller has moved on it writes nothing.
struct Exchange {
  std::mutex mutex;
  std::condition_variable changed;
  RequestRecord record;
  ExchangeOutcome outcome;
  CookieStoreUse cookieStore = CookieStoreUse::use;
  bool finished = false;     // the worker handed its result over
  bool workerEnded = false;  // its transfer is over and its connection closed
  bool abandoned = false;    // the caller has moved on
  bool callerStopped = false;

  void RunWorker() {
    RequestRecord request;
    {
      // The caller reads the record again only once this worker handed it back.
      std::lock_guard lock(mutex);
      request = std::move(record);
    }
    ExchangeOutcome ended;
    RequestRecord response = RequestWorker(request, &ended, cookieStore);
    {
      std::lock_guard lock(mutex);
      workerEnded = true;
      if (!abandoned && !CurrentThreadStopRequested()) {
        record = std::move(response);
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

// How an exchange ended for its caller, and what it brought back.
enum class Ending { finished, timedOut, stopped };
struct Exchanged {
  Ending ending = Ending::timedOut;
  RequestRecord record;
  ExchangeOutcome outcome;
};

// On the calling thread, a step's: the transfer itself watches the deadline
// and the step's stop.
Exchanged ExchangeOnThisThread(RequestRecord request, CookieStoreUse cookieStore,
                               std::int64_t timeoutMs, const ThreadControl& caller) {
  const std::int32_t start = GetUptimeMs();
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(std::max<std::int64_t>(timeoutMs, 0));
  Exchanged exchanged;
  exchanged.record = RequestWorker(request, &exchanged.outcome, cookieStore, deadline);
  if (caller.StopRequested()) {
    exchanged.ending = Ending::stopped;
  } else if (exchanged.outcome.end == ExchangeEnd::timedOut || ElapsedSince(start) >= timeoutMs) {
    // As on a worker, an exchange that ends at or after the deadline counts as timed out.
    exchanged.ending = Ending::timedOut;
  } else {
    exchanged.ending = Ending::finished;
  }
  return exchanged;
}

// On a worker thread, while the caller blocks, up to the time-out or until the
// caller, when it is a step, is stopped. The caller's pending window events are
// processed only when a wait ends, not during it.
Exchanged ExchangeOnWorker(RequestRecord request, CookieStoreUse cookieStore,
                           std::int64_t timeoutMs, const ThreadHandle& caller) {
  auto exchange = std::make_shared<Exchange>();
  exchange->cookieStore = cookieStore;
  exchange->record = std::move(request);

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

  Exchanged exchanged;
  bool finished = false;
  bool callerStopped = false;
  {
    std::unique_lock lock(exchange->mutex);
    exchange->abandoned = true;
    finished = exchange->finished;
    callerStopped = exchange->callerStopped;
    if (finished) {
      exchanged.record = std::move(exchange->record);
      exchanged.outcome = exchange->outcome;
    }
    // An abandoned exchange is over before the caller moves on: a request the
    // caller sends next never overlaps the connection of this one.
    if (worker != nullptr)
      exchange->changed.wait_for(lock, kLongestWorkerEnd, [&] { return exchange->workerEnded; });
  }
  if (callerStopped) {
    exchanged.ending = Ending::stopped;
  } else if (timedOut || !finished) {
    exchanged.ending = Ending::timedOut;
  } else {
    exchanged.ending = Ending::finished;
  }
  return exchanged;
}

}  // namespace

const Text& TimeoutMessage() {
  return GbkLiteral(
      "超时返回，指定网站不能访问，或者你的网络出现问题，你可以把参数中的＂超时返回＂的值设置长"
      "一些。");
}

Bytes TimedRequest(Text& address, const TimedRequestOptions& options) {
  const auto ended = [&options](ExchangeEnd end, int status = 0) {
    if (options.outcome != nullptr) *options.outcome = {end, status};
  };
  if (TrimBothEnds(address).empty()) {
    ended(ExchangeEnd::blankAddress);
    return {};
  }
  const bool followRedirects = options.followRedirects.value_or(true);
  // "HTTP://host" has its scheme already: schemes are matched in any case.
  if (!HasHttpScheme(address)) address = ConcatText("http://", address);

  RequestRecord request{ToBytes(address),
                        ToBytes(options.method == 1 ? Text("POST") : Text("GET")),
                        ToBytes(options.proxy),
                        ToBytes(options.extraHeaders),
                        options.body,
                        ToBytes(options.cookies),
                        ToBytes(ToText(followRedirects))};
  const CookieStoreUse cookieStore =
      options.cookieStore ? CookieStoreUse::use : CookieStoreUse::leaveAlone;
  const std::int64_t timeoutMs =
      options.timeoutSeconds
          ? static_cast<std::int64_t>(std::trunc(*options.timeoutSeconds * 1000.0))
          : kDefaultTimeoutMs;

  // A step's thread would only wait while another thread did the exchange, and
  // handing it over and back costs two wake-ups, more than a short exchange's
  // own work: it does the exchange itself, under the same time-out and stop,
  // where libcurl lets go of an abandoned transfer at once. A thread that
  // processes window events hands it over and blocks too: its events wait
  // until the exchange ends.
  const ThreadHandle caller = CurrentThreadControl();
  Exchanged exchanged =
      caller != nullptr && !CallerProcessesEvents() && TransferEndsOnTime()
          ? ExchangeOnThisThread(std::move(request), cookieStore, timeoutMs, *caller)
          : ExchangeOnWorker(std::move(request), cookieStore, timeoutMs, caller);
  if (exchanged.ending == Ending::stopped) {
    ended(ExchangeEnd::stopped);
    return {};  // the caller is going away: nothing more is written
  }
  if (exchanged.ending == Ending::timedOut) {
    ended(ExchangeEnd::timedOut);
    return ToBytes(TimeoutMessage());
  }
  RequestRecord& record = exchanged.record;
  ended(exchanged.outcome.end, exchanged.outcome.status);

  if (options.responseHeaders != nullptr)
    *options.responseHeaders = ToText(record[slot::kResponseHeaders]);
  if (options.responseCookies != nullptr)
    *options.responseCookies = ToText(record[slot::kResponseCookies]);
  switch (options.conversion) {
    case 1:
      return ToBytes(Utf8TextToGbk(ToText(record[slot::kResponseBody])));
    case 2:
      return ToBytes(Big5ToSimplifiedGbk(ToText(record[slot::kResponseBody])));
    default:
      return std::move(record[slot::kResponseBody]);
  }
}

}  // namespace tessaly
