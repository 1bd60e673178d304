#include "web/request_worker.h"

#include <atomic>

#include "text/text_ops.h"
#include "web/http_transfer.h"
#include "web/request_headers.h"
#include "web/set_cookie.h"
#include "web/thread.h"
#include "web/url_parts.h"

namespace tessaly {
namespace {

std::atomic<int> running{0};

struct RunningWorker {
  RunningWorker() { ++running; }
  ~RunningWorker() { --running; }
  RunningWorker(const RunningWorker&) = delete;
  RunningWorker& operator=(const RunningWorker&) = delete;
};

}  // namespace

int RunningRequestWorkers() { return running.load(); }

RequestRecord RequestWorker(const RequestRecord& request, ExchangeOutcome* outcome,
                            CookieStoreUse store,
                            std::optional<std::chrono::steady_clock::time_point> deadline) {
  const RunningWorker counted;
  const Text address = ToText(request[slot::kAddress]);
  const Text method = ToText(request[slot::kMethod]);
  const Text headers = ToText(request[slot::kHeaders]);
  const Text cookies = ToText(request[slot::kCookies]);
  const Bytes& body = request[slot::kBody];

  HttpTransfer transfer;
  // Secure only when the address starts with "https://": the marker elsewhere,
  // say in a query, does not change the protocol or the port.
  transfer.secure = IsSecureAddress(address);
  transfer.host = UrlHost(address);
  transfer.port = transfer.secure ? SecurePort(address) : UrlPort(address);
  transfer.path = UrlPath(address);
  transfer.method = method;
  transfer.agent = AgentFor(headers);
  transfer.headerText = CompleteHeaders(headers, address, method, body.length(), cookies);
  transfer.body = body;
  transfer.proxy = ToText(request[slot::kProxy]);
  transfer.followRedirects = ToText(request[slot::kFollowRedirects]) == ToText(true);
  // Cookies given by the caller replace the store's for this request; what the
  // service sets still reaches the store, as libcurl's engine parsed it.
  if (store == CookieStoreUse::leaveAlone)
    transfer.cookieJar = CookieJar::none;
  else
    transfer.cookieJar = TrimBothEnds(cookies).empty() ? CookieJar::store : CookieJar::importAfter;

  transfer.deadline = deadline;
  HttpResponse response = PerformTransfer(transfer);
  if (outcome != nullptr) *outcome = response.outcome;
  // The caller's cookie string only; the store has what it may keep already.
  const ResponseCookies set = ParseSetCookies(response.rawHeaders);

  RequestRecord result = request;
  result[slot::kResponseBody] = std::move(response.body);
  result[slot::kResponseCookies] = ToBytes(set.cookieString);
  result[slot::kResponseHeaders] = ToBytes(response.rawHeaders);
  return result;
}

}  // namespace tessaly
