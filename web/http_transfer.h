#pragma once
// Internal: one HTTP exchange over libcurl, exactly as the worker describes it.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "text/types.h"
#include "web/exchange_outcome.h"

namespace tessaly {

class ThreadControl;
class KeptConnection;

// Whose cookies an exchange sends and where the cookies it is given go.
enum class CookieJar {
  store,        // the process's store: libcurl's engine sends from it and keeps into it
  importAfter,  // only the caller's own Cookie line goes out; what the responses
                // set is parsed by a private engine and then added to the store
  none,         // no cookie engine: nothing is sent or kept but the caller's line
};

struct HttpTransfer {
  // When given, the address handed to libcurl as written (its own parser reads
  // it); `secure`, `host`, `port` and `path` are then not used.
  std::string url;
  bool secure = false;
  Text host;
  int port = 80;
  Text path;  // as the caller wrote it, query included
  Text method;
  Text agent;
  Text headerText;  // CR LF separated lines, sent in this order
  Bytes body;
  Text proxy;  // used for plain-HTTP requests only; empty for a direct connection
  bool followRedirects = true;
  // The transfer ends once the headers of the answer are in: its body is never
  // read, so asking where an address leads does not download what it serves.
  bool headersOnly = false;
  CookieJar cookieJar = CookieJar::store;
  // When given, the transfer is abandoned once this passes and ends as timed out.
  std::optional<std::chrono::steady_clock::time_point> deadline;
};

// The most a response body may hold. Far above any real page or captcha, and
// above the 16 MiB body the benchmark fetches, yet small enough that an
// endless or decompressed body cannot exhaust the memory of a desktop tool.
constexpr std::size_t kLargestBody = std::size_t{32} << 20;

struct HttpResponse {
  Bytes body;       // every byte that arrived, in order; empty when it passed kLargestBody
  Text rawHeaders;  // the final response's header block, empty when none arrived
  // Where a redirect not followed leads, as an absolute address libcurl
  // resolved from its Location; empty when the answer is no redirect.
  std::string redirectUrl;
  ExchangeOutcome outcome;
};

// Runs the exchange on the calling thread. When the thread is asked to stop
// (StopThread) the transfer is abandoned at once, and so it is when its
// deadline passes (it then ends as timed out). Encodings are never undone
// (the request asks for none); chunked framing is. Returns once libcurl has
// let go of the connection, or, with `kept`, has left it to those handles:
// the exchange then runs on the caller's kept handles, and the connection the
// last exchange over them left open is used again when it still can be. An
// exchange that did not end whole closes its connection. Without `kept`, the
// exchange takes a pair of handles an earlier one left (connection_pool.h).
HttpResponse PerformTransfer(const HttpTransfer& transfer, KeptConnection* kept = nullptr);

// Whether a transfer run on the calling thread ends as soon as it is stopped
// or its deadline passes. It does when libcurl looks names up on a thread of
// its own and may leave that thread behind (CURLOPT_QUICK_EXIT, libcurl
// 7.87): otherwise a slow name lookup would hold the caller until it ended.
bool TransferEndsOnTime();

// The address handed to libcurl: bytes that cannot stand raw in a request line
// (blanks, control bytes, bytes 0x7F-0xFF), in the host as in the path, are
// percent-encoded.
std::string TransferUrl(const HttpTransfer& transfer);

}  // namespace tessaly
