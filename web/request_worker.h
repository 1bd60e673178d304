#pragma once
// One HTTP exchange: the request comes in a record, the response goes back in
// one. Completes the headers with the system's defaults, sends, reads the whole
// body and the raw headers; the cookies the responses set reach the store
// only through libcurl's cookie engine, for the address that set them.

#include <chrono>
#include <optional>

#include "web/exchange_outcome.h"
#include "web/request_record.h"

namespace tessaly {

// Runs on the calling thread; a stop requested for the thread abandons the
// exchange (its record is then of no use). Slot 0 comes back empty when no
// response arrived.
// `outcome`, when given, receives how the exchange ended. With `store` at
// leaveAlone the exchange neither sends nor keeps any cookie of the store.
// With a deadline, the exchange is abandoned once it passes and ends as timed out.
enum class CookieStoreUse { use, leaveAlone };
RequestRecord RequestWorker(
    const RequestRecord& request, ExchangeOutcome* outcome = nullptr,
    CookieStoreUse store = CookieStoreUse::use,
    std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

// How many exchanges are running right now in this process, on workers or on
// the steps' own threads.
int RunningRequestWorkers();

}  // namespace tessaly
