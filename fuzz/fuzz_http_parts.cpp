// The pieces of a request taken from outside text: the address split, the
// header completion and the Set-Cookie lines of a response.
#include "fuzz/fuzz_input.h"
#include "web/http_transfer.h"
#include "web/request_headers.h"
#include "web/set_cookie.h"
#include "web/url_parts.h"

using namespace tessaly;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<Text> parts = fuzz::SplitAtZero(data, size, 3);
  const Text& address = parts[0];
  HttpTransfer transfer;
  transfer.secure = IsSecureAddress(address);
  transfer.host = UrlHost(address);
  transfer.port = transfer.secure ? SecurePort(address) : UrlPort(address);
  transfer.path = UrlPath(address);
  fuzz::Require(!transfer.path.empty());
  // Nothing that could end the request line or start a header reaches libcurl raw.
  for (const char byte : TransferUrl(transfer))
    fuzz::Require(static_cast<unsigned char>(byte) > 0x20 &&
                  static_cast<unsigned char>(byte) < 0x7F);
  AgentFor(parts[1]);
  CompleteHeaders(parts[1], address, size % 2 == 0 ? "POST" : "GET", static_cast<int>(size % 3),
                  parts[2]);
  const ResponseCookies cookies = ParseSetCookies(parts[2]);
  fuzz::Require(cookies.cookieString.length() <=
                parts[2].length() + static_cast<int>(cookies.cookies.size()));
  return 0;
}
