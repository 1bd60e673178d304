#pragma once
// The only way the system talks HTTP: one exchange with a time-out, off the
// window's thread. A step's thread (one started by StartThread) does it
// itself; any other caller hands it to a worker thread and blocks until the
// exchange ends: the window's thread handles no events while it waits, only
// those pending once the wait is over. Either way the time-out and a stop of
// the calling step end it alike.

#include <optional>

#include "text/types.h"
#include "web/exchange_outcome.h"

namespace tessaly {

struct TimedRequestOptions {
  int method = 0;     // 1 is POST, anything else GET
  Text proxy;         // empty: a direct connection
  Text extraHeaders;  // lines ending in CR LF
  Bytes body;
  Text cookies;                         // given: sent instead of the store's
  std::optional<int> timeoutSeconds;    // 60 when left out; 0 always times out
  Text* responseHeaders = nullptr;      // written only after a completed exchange
  int conversion = 0;                   // 1: UTF-8 to GBK, 2: Big5 to simplified GBK
  Text* responseCookies = nullptr;      // written only after a completed exchange
  std::optional<bool> followRedirects;  // true when left out
  ExchangeOutcome* outcome = nullptr;   // how the exchange ended; written in every case
  // false: the exchange neither sends nor keeps any cookie of the process's
  // store (for peers other than the service, such as a download engine)
  bool cookieStore = true;
};

// Returns the response body (converted as asked), the time-out message when
// the exchange did not end in time, or empty Bytes for a blank address or no
// response. An address without "http://" or "https://" (in any letter case)
// at its start gets "http://" in front, written back to the caller's variable.
// Does not return before the transfer has ended, even when it was abandoned
// (for at most a couple of seconds should libcurl hang on a worker).
Bytes TimedRequest(Text& address, const TimedRequestOptions& options = {});

// The text returned in place of a page when a request times out.
const Text& TimeoutMessage();

}  // namespace tessaly
