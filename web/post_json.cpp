#include "web/post_json.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

#include "text/types.h"
#include "web/address_split.h"
#include "web/curl_api.h"
#include "web/http_transfer.h"
#include "web/timed_exchange.h"

namespace tessaly {
namespace {

// What a JSON-RPC peer needs to read the call and to know what it may answer.
constexpr const char* kJsonLines = "Content-Type: application/json\r\nAccept: application/json\r\n";

}  // namespace

namespace {

// One call's transfer and the body it brought back.
class JsonExchange : public TimedWork {
 public:
  explicit JsonExchange(HttpTransfer transfer) : transfer_(std::move(transfer)) {}

  ExchangeOutcome Run(std::optional<std::chrono::steady_clock::time_point> deadline) override {
    transfer_.deadline = deadline;
    HttpResponse response = PerformTransfer(transfer_);
    body_ = std::move(response.body.buffer());
    return response.outcome;
  }

  std::string& Body() { return body_; }

 private:
  HttpTransfer transfer_;
  std::string body_;
};

bool IsBlank(const std::string& address) {
  return std::all_of(address.begin(), address.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

}  // namespace

JsonAnswer PostJson(const std::string& address, std::string body, int timeoutSeconds) {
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

  const auto exchange = std::make_shared<JsonExchange>(std::move(transfer));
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
