#include "web/http_transfer.h"

#include <curl/curl.h>

#include <memory>

#include "text/text_ops.h"
#include "web/curl_api.h"
#include "web/curl_global.h"
#include "web/percent_encoding.h"
#include "web/thread.h"

namespace tessaly {
namespace {

// A hostile Content-Length must not make us reserve more than this up front.
constexpr curl_off_t kLargestReservation = 256 << 20;
constexpr long kPollMilliseconds = 1000;

struct EasyDeleter {
  void operator()(CURL* easy) const { Curl()->easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { Curl()->multi_cleanup(multi); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { Curl()->slist_free_all(list); }
};

struct Received {
  CURL* easy = nullptr;
  std::string body;
  std::string headers;
  bool reserved = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* context) {
  auto* received = static_cast<Received*>(context);
  if (!received->reserved) {
    // Reserving the announced length once keeps a large body from being copied
    // again and again as it grows.
    curl_off_t length = -1;
    Curl()->easy_getinfo(received->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length > 0 && length <= kLargestReservation)
      received->body.reserve(static_cast<std::size_t>(length));
    received->reserved = true;
  }
  received->body.append(data, size * count);
  return size * count;
}

size_t OnHeader(char* data, size_t size, size_t count, void* context) {
  auto* received = static_cast<Received*>(context);
  const std::string_view line(data, size * count);
  // A status line starts a new response (after a redirect or an interim 1xx);
  // only the final one's headers are kept.
  if (line.substr(0, 5) == "HTTP/") received->headers.clear();
  received->headers.append(line);
  return size * count;
}

bool StartsWithIgnoringCase(std::string_view line, std::string_view prefix) {
  if (line.size() < prefix.size()) return false;
  return CompareText(Text(line.substr(0, prefix.size())), Text(prefix), false) == 0;
}

// The header lines in order; libcurl's own Accept, Expect and POST defaults are
// switched off where the system's rules say no such line goes out.
std::unique_ptr<curl_slist, ListDeleter> HeaderList(const HttpTransfer& transfer) {
  curl_slist* list = nullptr;
  bool hasAccept = false;
  bool hasType = false;
  bool hasLength = false;
  std::string_view rest = transfer.headerText.view();
  while (!rest.empty()) {
    const std::size_t end = rest.find("\r\n");
    const std::string line(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
    if (line.empty()) continue;
    hasAccept = hasAccept || StartsWithIgnoringCase(line, "Accept:");
    hasType = hasType || StartsWithIgnoringCase(line, "Content-Type:");
    hasLength = hasLength || StartsWithIgnoringCase(line, "Content-Length:");
    list = Curl()->slist_append(list, line.c_str());
  }
  if (!hasAccept) list = Curl()->slist_append(list, "Accept:");
  list = Curl()->slist_append(list, "Expect:");
  if (transfer.body.empty()) {
    if (!hasType) list = Curl()->slist_append(list, "Content-Type:");
    if (!hasLength) list = Curl()->slist_append(list, "Content-Length:");
  }
  return std::unique_ptr<curl_slist, ListDeleter>(list);
}

// Abandons the transfer as soon as the thread is asked to stop: the flag is
// checked between polls, and the wake-up breaks a poll that is waiting.
void RunUntilDoneOrStopped(CURLM* multi) {
  const ThreadHandle control = CurrentThreadControl();
  const std::uint64_t wakeUp =
      control != nullptr ? control->AddWakeUp([multi] { Curl()->multi_wakeup(multi); }) : 0;
  int running = 1;
  while (running > 0) {
    if (control != nullptr && control->StopRequested()) break;
    if (Curl()->multi_perform(multi, &running) != CURLM_OK) break;
    if (running > 0 &&
        Curl()->multi_poll(multi, nullptr, 0, kPollMilliseconds, nullptr) != CURLM_OK)
      break;
  }
  if (control != nullptr) control->RemoveWakeUp(wakeUp);
}

}  // namespace

std::string TransferUrl(const HttpTransfer& transfer) {
  // Blanks, control bytes and bytes 0x7F-0xFF cannot stand raw in a request
  // line. A host taken from a typed address may hold them too; libcurl then
  // refuses it rather than send it.
  const auto unsafe = [](unsigned char code) { return code <= 0x20 || code >= 0x7F; };
  return std::string(transfer.secure ? "https://" : "http://") +
         PercentEncode(transfer.host.view(), unsafe) + ":" + std::to_string(transfer.port) +
         PercentEncode(transfer.path.view(), unsafe);
}

HttpResponse PerformTransfer(const HttpTransfer& transfer) {
  const bool post = transfer.method == Text("POST");
  if (!post && transfer.method != Text("GET")) return {};  // any other method sends nothing

  const std::string url = TransferUrl(transfer);
  const auto headers = HeaderList(transfer);
  const CurlApi* curl = Curl();
  if (curl == nullptr) return {};
  std::unique_ptr<CURL, EasyDeleter> easy(curl->easy_init());
  std::unique_ptr<CURLM, MultiDeleter> multi(curl->multi_init());
  if (!easy || !multi) return {};
  CURL* handle = easy.get();
  Received received;
  received.easy = handle;

  curl->easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl->easy_setopt(handle, CURLOPT_PATH_AS_IS, 1L);
  curl->easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl->easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl->easy_setopt(handle, CURLOPT_FOLLOWLOCATION, transfer.followRedirects ? 1L : 0L);
  curl->easy_setopt(handle, CURLOPT_MAXREDIRS, 20L);
  curl->easy_setopt(handle, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  curl->easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl->easy_setopt(handle, CURLOPT_USERAGENT, transfer.agent.c_str());
  curl->easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  // An empty proxy also keeps libcurl from taking one from the environment.
  const bool proxied = !transfer.proxy.empty() && !transfer.secure;
  curl->easy_setopt(handle, CURLOPT_PROXY, proxied ? transfer.proxy.c_str() : "");
  if (transfer.useCookieStore && curl_global::CookieShare() != nullptr) {
    curl->easy_setopt(handle, CURLOPT_SHARE, curl_global::CookieShare());
    curl->easy_setopt(handle, CURLOPT_COOKIEFILE, "");
  }
  if (post) {
    curl->easy_setopt(handle, CURLOPT_POST, 1L);
    curl->easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                      static_cast<curl_off_t>(transfer.body.view().size()));
    curl->easy_setopt(handle, CURLOPT_POSTFIELDS, transfer.body.view().data());
  }
  curl->easy_setopt(handle, CURLOPT_WRITEFUNCTION, OnBody);
  curl->easy_setopt(handle, CURLOPT_WRITEDATA, &received);
  curl->easy_setopt(handle, CURLOPT_HEADERFUNCTION, OnHeader);
  curl->easy_setopt(handle, CURLOPT_HEADERDATA, &received);

  if (curl->multi_add_handle(multi.get(), handle) != CURLM_OK) return {};
  RunUntilDoneOrStopped(multi.get());
  curl->multi_remove_handle(multi.get(), handle);
  return {Bytes(std::move(received.body)), Text(std::move(received.headers))};
}

}  // namespace tessaly
