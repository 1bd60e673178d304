#pragma once
// How one exchange ended, as a value beside its body: a step tells a dead
// network from a page that merely lacks what it looked for without reading
// any message out of the body.

namespace tessaly {

enum class ExchangeEnd {
  answered,             // a whole response arrived with a status below 400
  httpError,            // a whole response arrived with status 400 or above
  timedOut,             // the time-out passed first; the body is the time-out message
  couldNotConnect,      // no connection (refused, unreachable, no such host)
  cutOff,               // the connection ended before the whole response arrived
  tooLarge,             // the body passed the size limit and the exchange was abandoned
  stopped,              // the calling thread was asked to stop
  noLibrary,            // libcurl could not be loaded; nothing was sent
  blankAddress,         // nothing to send to
  certificateRejected,  // the peer's TLS certificate did not pass the check
  failed,               // any other failure
};

struct ExchangeOutcome {
  ExchangeEnd end = ExchangeEnd::failed;
  int status = 0;  // the final response's HTTP status, 0 when none arrived
};

}  // namespace tessaly
