#include "web/http_transfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <optional>

#include "text/ascii_case.h"
#include "text/text_ops.h"
#include "web/address_encoding.h"
#include "web/connection_pool.h"
#include "web/cookie_store.h"
#include "web/curl_api.h"
#include "web/curl_global.h"
#include "web/curl_handles.h"
#include "web/kept_connection.h"
#include "web/thread.h"

namespace tessaly {
namespace {

constexpr long kPollMilliseconds = 1000;
constexpr long kMostRedirects = 20;
// The body of a redirect that a headers-only transfer reads through, so that
// libcurl ends the transfer whole and says where the redirect leads.
constexpr std::size_t kLongestRedirectBody = 64 * 1024;

// Lines that describe a request body; they go when a redirect drops the body,
// as a browser drops them.
bool IsBodyLine(std::string_view line) {
  static constexpr std::array kBodyLines = {"Content-Type:", "Content-Length:", "Content-Encoding:",
                                            "Content-Language:", "Content-Location:"};
  for (const char* name : kBodyLines)
    if (StartsWithIgnoringAsciiCase(line, name)) return true;
  return false;
}

// The header lines in order; libcurl's own Accept, Expect and POST defaults are
// switched off where the system's rules say no such line goes out. libcurl
// reads the list afresh for every request it builds, so lines unlinked from it
// between two hops of a redirect are not sent on the later hop.
class RequestLines {
 public:
  explicit RequestLines(const CurlApi* api) : list_(nullptr, {api}), dropped_(nullptr, {api}) {}

  // False when libcurl could not add a line (out of memory).
  bool Build(const HttpTransfer& transfer) {
    // "Expect:" only switches libcurl's line off and sends nothing, so it can
    // head the list: every line that may be dropped later has one before it.
    if (!Append("Expect:")) return false;
    bool hasAccept = false;
    bool hasType = false;
    bool hasLength = false;
    std::string_view rest = transfer.headerText.view();
    while (!rest.empty()) {
      const std::size_t end = rest.find("\r\n");
      const std::string line(rest.substr(0, end));
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
      if (line.empty()) continue;
      hasAccept = hasAccept || StartsWithIgnoringAsciiCase(line, "Accept:");
      hasType = hasType || StartsWithIgnoringAsciiCase(line, "Content-Type:");
      hasLength = hasLength || StartsWithIgnoringAsciiCase(line, "Content-Length:");
      if (!Append(line.c_str())) return false;
    }
    if (!hasAccept && !Append("Accept:")) return false;
    if (transfer.body.empty()) {
      if (!hasType && !Append("Content-Type:")) return false;
      if (!hasLength && !Append("Content-Length:")) return false;
    }
    return true;
  }

  curl_slist* get() const { return list_.get(); }

  void DropBodyLines() {
    curl_slist* previous = list_.get();
    while (previous != nullptr && previous->next != nullptr) {
      curl_slist* line = previous->next;
      if (!IsBodyLine(line->data)) {
        previous = line;
        continue;
      }
      previous->next = line->next;
      line->next = dropped_.release();
      dropped_.reset(line);
    }
  }

 private:
  bool Append(const char* line) {
    curl_slist* longer = list_.get_deleter().api->slist_append(list_.get(), line);
    if (longer == nullptr) return false;
    list_.release();
    list_.reset(longer);
    return true;
  }

  SlistHandle list_;
  SlistHandle dropped_;  // kept until libcurl is done with the list
};

struct Received {
  EasyHandle* easy = nullptr;
  RequestLines* lines = nullptr;
  bool bodyOnRedirect = false;  // a POST whose 301, 302 or 303 libcurl turns into a GET
  std::string body;
  std::string headers;
  bool reserved = false;
  bool headersOnly = false;
  bool headersEnded = false;  // headersOnly, and the first byte of a body came
  int status = 0;             // of the response whose headers came last
  std::size_t redirectBody = 0;
  bool tooLarge = false;
  bool outOfMemory = false;
};

// No exception may cross libcurl's C frames: a short count aborts the transfer
// instead.
size_t OnBody(char* data, size_t size, size_t count, void* context) noexcept {
  auto* received = static_cast<Received*>(context);
  const size_t length = size * count;
  if (received->headersOnly) {
    const bool redirect = received->status >= 300 && received->status < 400;
    if (redirect && length <= kLongestRedirectBody - received->redirectBody) {
      received->redirectBody += length;
      return length;
    }
    // A redirect's body past the limit fails the transfer; any other ends it.
    received->headersEnded = !redirect;
    return 0;
  }
  if (length > kLargestBody - received->body.size()) {
    received->tooLarge = true;
    return 0;
  }
  try {
    if (!received->reserved) {
      // Reserving the announced length once keeps a large body from being
      // copied again and again as it grows.
      curl_off_t announced = -1;
      if (received->easy->Get(CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) && announced > 0 &&
          static_cast<std::size_t>(announced) <= kLargestBody)
        received->body.reserve(static_cast<std::size_t>(announced));
      received->reserved = true;
    }
    received->body.append(data, length);
  } catch (...) {
    received->outOfMemory = true;
    return 0;
  }
  return length;
}

size_t OnHeader(char* data, size_t size, size_t count, void* context) noexcept {
  auto* received = static_cast<Received*>(context);
  const std::string_view line(data, size * count);
  try {
    // A status line starts a new response (after a redirect or an interim 1xx);
    // only the final one's headers are kept.
    if (line.substr(0, 5) == "HTTP/") {
      received->headers.clear();
      const std::size_t blank = line.find(' ');
      const int status = blank == std::string_view::npos
                             ? 0
                             : std::atoi(std::string(line.substr(blank + 1, 3)).c_str());
      received->status = status;
      received->redirectBody = 0;
      if (received->bodyOnRedirect && (status == 301 || status == 302 || status == 303)) {
        received->lines->DropBodyLines();
        received->bodyOnRedirect = false;
      }
    }
    received->headers.append(line);
  } catch (...) {
    received->outOfMemory = true;
    return 0;
  }
  return size * count;
}

// How the transfer loop ended.
enum class LoopEnd { done, stopped, pastDeadline, failed };

// Abandons the transfer as soon as the thread is asked to stop, or once the
// deadline passes: both are checked between polls, the wake-up breaks a poll
// that is waiting for a stop, and no poll waits past the deadline. Returns how
// libcurl ended the transfer, or nothing when it did not end it.
std::optional<CURLcode> RunUntilEnded(
    const CurlApi* curl, CURLM* multi,
    const std::optional<std::chrono::steady_clock::time_point>& deadline, LoopEnd& end) {
  const ThreadHandle control = CurrentThreadControl();
  const std::uint64_t wakeUp =
      control != nullptr ? control->AddWakeUp([curl, multi] { curl->multi_wakeup(multi); }) : 0;
  end = LoopEnd::failed;
  int running = 1;
  while (running > 0) {
    if (control != nullptr && control->StopRequested()) {
      end = LoopEnd::stopped;
      break;
    }
    long waitMs = kPollMilliseconds;
    if (deadline) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(
          *deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        end = LoopEnd::pastDeadline;
        break;
      }
      waitMs = std::min<long>(static_cast<long>(left.count()), kPollMilliseconds);
    }
    if (curl->multi_perform(multi, &running) != CURLM_OK) break;
    if (running > 0 &&
        curl->multi_poll(multi, nullptr, 0, static_cast<int>(waitMs), nullptr) != CURLM_OK)
      break;
  }
  if (control != nullptr) control->RemoveWakeUp(wakeUp);
  if (running > 0) return std::nullopt;
  end = LoopEnd::done;
  int left = 0;
  while (const CURLMsg* message = curl->multi_info_read(multi, &left))
    if (message->msg == CURLMSG_DONE) return message->data.result;
  return std::nullopt;
}

ExchangeOutcome OutcomeOf(CURLcode code, const Received& received, int status) {
  if (received.tooLarge || code == CURLE_FILESIZE_EXCEEDED) return {ExchangeEnd::tooLarge, status};
  if (received.outOfMemory) return {ExchangeEnd::failed, status};
  if (received.headersEnded && code == CURLE_WRITE_ERROR) code = CURLE_OK;
  switch (code) {
    case CURLE_OK:
      return {status >= 400 ? ExchangeEnd::httpError : ExchangeEnd::answered, status};
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return {ExchangeEnd::couldNotConnect, status};
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
      return {ExchangeEnd::cutOff, status};
    case CURLE_PEER_FAILED_VERIFICATION:  // also CURLE_SSL_CACERT, its old name
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      return {ExchangeEnd::certificateRejected, status};
    default:
      return {ExchangeEnd::failed, status};
  }
}

// Each option is one the exchange relies on: the request goes out only when
// every one took.
bool SetOptions(EasyHandle& easy, const HttpTransfer& transfer, const std::string& url,
                const RequestLines& lines, Received& received) {
  easy.Set(CURLOPT_URL, url.c_str());
  easy.Set(CURLOPT_PATH_AS_IS, 1L);
  easy.Set(CURLOPT_PROTOCOLS_STR, "http,https");
  easy.Set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  easy.Set(CURLOPT_FOLLOWLOCATION, transfer.followRedirects ? 1L : 0L);
  easy.Set(CURLOPT_MAXREDIRS, kMostRedirects);
  easy.Set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  easy.Set(CURLOPT_NOSIGNAL, 1L);
  easy.Set(CURLOPT_USERAGENT, transfer.agent.c_str());
  easy.Set(CURLOPT_HTTPHEADER, lines.get());
  // An announced length over the limit fails before any of the body arrives;
  // a transfer that reads no body has none to limit.
  if (!transfer.headersOnly)
    easy.Set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kLargestBody));
  // The request asks for no encoding, so none is undone: libcurl would
  // otherwise inflate a "Transfer-Encoding: gzip" body it never asked for.
  // Chunked framing is still taken apart (that is CURLOPT_HTTP_TRANSFER_DECODING,
  // left on).
  easy.Set(CURLOPT_HTTP_CONTENT_DECODING, 0L);
  // An empty proxy also keeps libcurl from taking one from the environment.
  const bool proxied = !transfer.proxy.empty() && !transfer.secure;
  easy.Set(CURLOPT_PROXY, proxied ? transfer.proxy.c_str() : "");
  switch (transfer.cookieJar) {
    case CookieJar::store:
      if (curl_global::CookieShare() != nullptr) {
        easy.Set(CURLOPT_SHARE, curl_global::CookieShare());
        easy.Set(CURLOPT_COOKIEFILE, "");
      }
      break;
    case CookieJar::importAfter:
      // A jar of this handle's own, empty at the start. Known and accepted: on
      // a redirect whose answer set a cookie, the later hop carries the jar's
      // Cookie line beside the caller's. No step of the tool gives cookies.
      easy.Set(CURLOPT_COOKIEFILE, "");
      break;
    case CookieJar::none:
      // The share's connections only: without a cookie engine on the handle,
      // libcurl neither sends nor keeps the share's cookies.
      if (curl_global::CookieShare() != nullptr)
        easy.Set(CURLOPT_SHARE, curl_global::CookieShare());
      break;
  }
  if (transfer.method == Text("POST")) {
    easy.Set(CURLOPT_POST, 1L);
    easy.Set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer.body.view().size()));
    easy.Set(CURLOPT_POSTFIELDS, transfer.body.view().data());
  }
  easy.Set(CURLOPT_WRITEFUNCTION, &OnBody);
  easy.Set(CURLOPT_WRITEDATA, &received);
  easy.Set(CURLOPT_HEADERFUNCTION, &OnHeader);
  return easy.Set(CURLOPT_HEADERDATA, &received);
}

// The cookies the handle's own jar took in, as libcurl's engine parsed them.
std::vector<std::string> JarLines(const EasyHandle& easy) {
  std::vector<std::string> lines;
  curl_slist* raw = nullptr;
  if (!easy.Get(CURLINFO_COOKIELIST, &raw)) return lines;
  const SlistHandle list(raw, {easy.api()});
  for (const curl_slist* line = list.get(); line != nullptr; line = line->next)
    lines.emplace_back(line->data);
  return lines;
}

}  // namespace

bool TransferEndsOnTime() {
  const CurlApi* curl = Curl();
  if (curl == nullptr) return true;  // nothing is sent: every transfer ends at once
  const curl_version_info_data* info = curl->version_info(CURLVERSION_NOW);
  constexpr unsigned kQuickExit = 0x075700;  // 7.87.0
  return info != nullptr && (info->features & CURL_VERSION_ASYNCHDNS) != 0 &&
         info->version_num >= kQuickExit;
}

std::string TransferUrl(const HttpTransfer& transfer) {
  // A host taken from a typed address may hold bytes that cannot stand raw
  // too; libcurl then refuses it rather than send it.
  return std::string(transfer.secure ? "https://" : "http://") +
         EncodeForRequestLine(transfer.host.view()) + ":" + std::to_string(transfer.port) +
         EncodeForRequestLine(transfer.path.view());
}

HttpResponse PerformTransfer(const HttpTransfer& transfer, KeptConnection* kept) {
  HttpResponse response;
  // Nothing of libcurl may be touched before it is known to be there.
  const CurlApi* curl = Curl();
  if (curl == nullptr) {
    response.outcome = {ExchangeEnd::noLibrary, 0};
    return response;
  }
  response.outcome = {ExchangeEnd::failed, 0};
  const bool post = transfer.method == Text("POST");
  if (!post && transfer.method != Text("GET")) return response;  // any other method sends nothing

  const std::string url = transfer.url.empty() ? TransferUrl(transfer) : transfer.url;
  RequestLines lines(curl);
  if (!lines.Build(transfer)) return response;
  Received received;
  // Handles kept by another table than today's (a test replaced libcurl's) are
  // not used; without handles of its own the caller takes a pair the pool kept.
  std::optional<PooledConnection> pooled;
  if (kept == nullptr || kept->api() != curl) {
    kept = &pooled.emplace(curl, transfer.cookieJar).Get();
  } else {
    kept->easy().Reset();
  }
  if (!kept->Made()) return response;
  CURLM* multi = kept->multi();
  EasyHandle& easy = kept->easy();
  received.easy = &easy;
  received.lines = &lines;
  received.bodyOnRedirect = post && transfer.followRedirects;
  received.headersOnly = transfer.headersOnly;
  if (!SetOptions(easy, transfer, url, lines, received)) return response;
  // A name lookup still running when the transfer is abandoned is left to end
  // on its own thread rather than waited for. A libcurl older than 7.87
  // refuses the option, and nothing else depends on it: TransferEndsOnTime
  // then keeps the callers' exchanges on workers, where a late lookup holds
  // no caller.
  static_cast<void>(curl->easy_setopt(easy.get(), CURLOPT_QUICK_EXIT, 1L));

  if (curl->multi_add_handle(multi, easy.get()) != CURLM_OK) return response;
  LoopEnd end = LoopEnd::failed;
  const std::optional<CURLcode> code = RunUntilEnded(curl, multi, transfer.deadline, end);
  // An unfinished transfer's connection is closed here, so none is used again
  // half-way through an answer.
  curl->multi_remove_handle(multi, easy.get());

  long status = 0;
  if (!easy.Get(CURLINFO_RESPONSE_CODE, &status)) status = 0;
  char* redirect = nullptr;
  if (easy.Get(CURLINFO_REDIRECT_URL, &redirect) && redirect != nullptr)
    response.redirectUrl = redirect;
  if (end == LoopEnd::stopped) {
    response.outcome = {ExchangeEnd::stopped, static_cast<int>(status)};
  } else if (end == LoopEnd::pastDeadline) {
    response.outcome = {ExchangeEnd::timedOut, static_cast<int>(status)};
  } else {
    if (code) response.outcome = OutcomeOf(*code, received, static_cast<int>(status));
    // An exchange stopped or past its deadline leaves nothing behind, not even
    // its cookies.
    if (transfer.cookieJar == CookieJar::importAfter) ImportParsedCookies(JarLines(easy));
    if (pooled && end == LoopEnd::done) pooled->EndedClean();
  }
  // Nothing of a body past the limit is handed on: it is no page.
  if (response.outcome.end != ExchangeEnd::tooLarge)
    response.body = Bytes(std::move(received.body));
  response.rawHeaders = Text(std::move(received.headers));
  return response;
}

}  // namespace tessaly
