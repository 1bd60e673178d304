#include "web/redirect_chain.h"

#include <chrono>
#include <memory>
#include <optional>

#include "web/address_split.h"
#include "web/http_transfer.h"
#include "web/timed_exchange.h"

namespace tessaly {
namespace {

// One hop: the answer's status and where it leads, never its body.
class Hop : public TimedWork {
 public:
  explicit Hop(HttpTransfer transfer) : transfer_(std::move(transfer)) {}

  ExchangeOutcome Run(std::optional<std::chrono::steady_clock::time_point> deadline) override {
    HttpTransfer transfer = transfer_;
    transfer.deadline = deadline;
    const HttpResponse response = PerformTransfer(transfer);
    redirectUrl_ = response.redirectUrl;
    return response.outcome;
  }

  const std::string& RedirectUrl() const { return redirectUrl_; }

 private:
  HttpTransfer transfer_;
  std::string redirectUrl_;
};

bool IsRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

bool IsFollowableRedirect(std::string_view address) { return HasHttpScheme(address); }

RedirectChain FollowRedirectChain(const RedirectStart& start) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(start.timeoutSeconds);
  RedirectChain chain;
  chain.address = start.address;
  if (!IsFollowableRedirect(chain.address)) {
    chain.end = ChainEnd::notHttp;
    return chain;
  }
  HttpTransfer transfer;
  transfer.method = Text("GET");
  transfer.agent = Text(start.userAgent);
  if (!start.referer.empty()) transfer.headerText = Text("Referer: " + start.referer + "\r\n");
  transfer.followRedirects = false;
  transfer.headersOnly = true;
  transfer.cookieJar = start.storeCookies ? CookieJar::store : CookieJar::none;
  for (;;) {
    transfer.url = chain.address;
    const auto hop = std::make_shared<Hop>(transfer);
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    const TimedResult result = RunTimed(hop, left);
    if (result.ending != TimedEnding::finished) {
      chain.end = ChainEnd::noAnswer;
      chain.outcome = {
          result.ending == TimedEnding::stopped ? ExchangeEnd::stopped : ExchangeEnd::timedOut, 0};
      return chain;
    }
    chain.outcome = result.outcome;
    const ExchangeEnd end = result.outcome.end;
    if (end != ExchangeEnd::answered && end != ExchangeEnd::httpError) {
      chain.end = ChainEnd::noAnswer;
      return chain;
    }
    if (!IsRedirectStatus(result.outcome.status) || hop->RedirectUrl().empty()) {
      chain.end = ChainEnd::arrived;
      return chain;
    }
    if (chain.hops == start.mostHops) {
      chain.end = ChainEnd::tooManyHops;
      return chain;
    }
    ++chain.hops;
    chain.address = hop->RedirectUrl();
    if (!IsFollowableRedirect(chain.address)) {
      chain.end = ChainEnd::notHttp;
      return chain;
    }
  }
}

}  // namespace tessaly
