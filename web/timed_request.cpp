#include "web/timed_request.h"

#include <chrono>
#include <cmath>
#include <memory>

#include "text/code_pages.h"
#include "text/gbk_literal.h"
#include "text/text_ops.h"
#include "web/address_split.h"
#include "web/request_record.h"
#include "web/request_worker.h"
#include "web/timed_exchange.h"

namespace tessaly {
namespace {

constexpr std::int64_t kDefaultTimeoutMs = 60000;

// One request in its record, and the record its response came back in.
class RecordExchange : public TimedWork {
 public:
  RecordExchange(RequestRecord request, CookieStoreUse cookieStore)
      : request_(std::move(request)), cookieStore_(cookieStore) {}

  ExchangeOutcome Run(std::optional<std::chrono::steady_clock::time_point> deadline) override {
    ExchangeOutcome outcome;
    // Stored before Run returns, so a worker's response is complete by the time its outcome is
    // handed over.
    response_ = RequestWorker(request_, &outcome, cookieStore_, deadline);
    return outcome;
  }

  RequestRecord& Response() { return response_; }

 private:
  // Held by value: an abandoned worker may still read it after TimedRequest has returned and its
  // local variables are gone.
  RequestRecord request_;
  CookieStoreUse cookieStore_;
  RequestRecord response_;
};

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
  if (!HasHttpScheme(address.view())) address = ConcatText("http://", address);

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

  const auto exchange = std::make_shared<RecordExchange>(std::move(request), cookieStore);
  const TimedResult exchanged = RunTimed(exchange, timeoutMs);
  if (exchanged.ending == TimedEnding::stopped) {
    ended(ExchangeEnd::stopped);
    return {};  // the caller is going away: nothing more is written
  }
  if (exchanged.ending == TimedEnding::timedOut) {
    ended(ExchangeEnd::timedOut);
    return ToBytes(TimeoutMessage());
  }
  RequestRecord& record = exchange->Response();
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
