#include "web/post_json.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "text/types.h"
#include "web/curl_api.h"
#include "web/http_transfer.h"
#include "web/kept_connection.h"
#include "web/timed_exchange.h"
#include "web/url_parts.h"

namespace tessaly {
namespace {

// What a JSON-RPC peer needs to read the call and to know what it may answer.
constexpr const char* kJsonLines = "Content-Type: application/json\r\nAccept: application/json\r\n";

}  // namespace

// Idle connections, each used by one call at a time. A few are enough: a
// client makes one call at a time per thread that calls it, and a connection
// past the few is closed when its call ends.
class JsonConnections::Pool {
 public:
  // An idle connection, or a new one when none is idle.
  std::unique_ptr<KeptConnection> Take(const CurlApi* curl) {
    {
      std::lock_guard lock(mutex_);
      if (!idle_.empty()) {
        std::unique_ptr<KeptConnection> kept = std::move(idle_.back());
        idle_.pop_back();
        return kept;
      }
    }
    return std::make_unique<KeptConnection>(curl);
  }

  void Give(std::unique_ptr<KeptConnection> kept) {
    std::lock_guard lock(mutex_);
    if (idle_.size() < kMostIdle) idle_.push_back(std::move(kept));
  }

 private:
  static constexpr std::size_t kMostIdle = 2;

  std::mutex mutex_;
  std::vector<std::unique_ptr<KeptConnection>> idle_;
};

namespace {

// One call's transfer and the body it brought back. The pool is shared: a
// worker left behind by its caller still gives nothing back to a pool that is
// gone.
class JsonExchange : public TimedWork {
 public:
  JsonExchange(HttpTransfer transfer, std::shared_ptr<JsonConnections::Pool> pool)
      : transfer_(std::move(transfer)), pool_(std::move(pool)) {}

  ExchangeOutcome Run(std::optional<std::chrono::steady_clock::time_point> deadline) override {
    transfer_.deadline = deadline;
    const CurlApi* curl = Curl();
    std::unique_ptr<KeptConnection> kept = curl != nullptr ? pool_->Take(curl) : nullptr;
    HttpResponse response = PerformTransfer(transfer_, kept.get());
    // Only a connection whose answer arrived whole is at the start of the next
    // one; any other is closed with its handles.
    const ExchangeEnd end = response.outcome.end;
    if (kept != nullptr && (end == ExchangeEnd::answered || end == ExchangeEnd::httpError))
      pool_->Give(std::move(kept));
    body_ = std::move(response.body.buffer());
    return response.outcome;
  }

  std::string& Body() { return body_; }

 private:
  HttpTransfer transfer_;
  std::shared_ptr<JsonConnections::Pool> pool_;
  std::string body_;
};

bool IsBlank(const std::string& address) {
  return std::all_of(address.begin(), address.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

}  // namespace

JsonConnections::JsonConnections() : pool_(std::make_shared<Pool>()) {}

JsonAnswer PostJson(const std::string& address, std::string body, int timeoutSeconds,
                    const JsonConnections& connections) {
  JsonAnswer answer;
  if (IsBlank(address)) {
    answer.outcome = {ExchangeEnd::blankAddress, 0};
    return answer;
  }
  HttpTransfer transfer;
  // libcurl reads the address itself: user info in it is the peer's login,
  // as curl and aria2 take it, not part of a host.
  transfer.url = HasHttpScheme(address) ? address : "http://" + address;
  transfer.method = "POST";
  // No agent: an empty one sends no User-Agent line.
  transfer.headerText = kJsonLines;
  transfer.body = Bytes(std::move(body));
  transfer.followRedirects = false;
  transfer.cookieJar = CookieJar::none;

  const auto exchange = std::make_shared<JsonExchange>(std::move(transfer), connections.pool());
  const TimedResult result = RunTimed(exchange, std::int64_t{timeoutSeconds} * 1000);
  switch (result.ending) {
    case TimedEnding::stopped:
      answer.outcome = {ExchangeEnd::stopped, 0};
      break;
    case TimedEnding::timedOut:
      answer.outcome = {ExchangeEnd::timedOut, 0};
      break;
    case TimedEnding::finished:
      answer.outcome = result.outcome;
      answer.body = std::move(exchange->Body());
      break;
  }
  return answer;
}

}  // namespace tessaly
