#pragma once
// A JSON-RPC call: one POST of a JSON body, with none of the page requests'
// browser lines. Only Content-Type and Accept go out beside what HTTP itself
// needs; no cookie of the store is sent or kept, no redirect is followed (the
// body may hold a secret meant for this address alone). The exchange runs
// where a page request would, under the same time-out, body limit and stop.

#include <memory>
#include <string>

#include "web/exchange_outcome.h"

namespace tessaly {

struct JsonAnswer {
  std::string body;  // as it arrived; empty when the call timed out or was stopped
  ExchangeOutcome outcome;
};

// The connections kept open between calls, as an HTTP client's session keeps
// them: a call takes an idle one (or opens a new one) and gives it back once
// its answer arrived whole. Copies share them; calls from several threads at
// once each get their own.
class JsonConnections {
 public:
  JsonConnections();

  // Internal to PostJson.
  class Pool;
  const std::shared_ptr<Pool>& pool() const { return pool_; }

 private:
  std::shared_ptr<Pool> pool_;
};

// POSTs `body` to `address` ("http://" goes in front of an address without an
// http or https scheme) and returns the answer, or how the exchange ended
// without one. `timeoutSeconds` 0 always times out.
JsonAnswer PostJson(const std::string& address, std::string body, int timeoutSeconds,
                    const JsonConnections& connections = JsonConnections());

}  // namespace tessaly
