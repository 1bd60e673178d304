#pragma once
// A JSON-RPC call: one POST of a JSON body, with none of the page requests'
// browser lines. Only Content-Type and Accept go out beside what HTTP itself
// needs; no cookie of the store is sent or kept, no redirect is followed (the
// body may hold a secret meant for this address alone). The exchange runs
// where a page request would, under the same time-out, body limit and stop,
// over the process's connection cache: calls to one peer, from any thread,
// reuse the connection an answered call left open.

#include <string>

#include "web/exchange_outcome.h"

namespace tessaly {

struct JsonAnswer {
  std::string body;  // as it arrived; empty when the call timed out or was stopped
  ExchangeOutcome outcome;
};

// POSTs `body` to `address` ("http://" goes in front of an address without an
// http or https scheme) and returns the answer, or how the exchange ended
// without one. `timeoutSeconds` 0 always times out.
JsonAnswer PostJson(const std::string& address, std::string body, int timeoutSeconds);

}  // namespace tessaly
