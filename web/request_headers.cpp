#include "web/request_headers.h"

#include <string>

#include "text/markers.h"
#include "text/text_ops.h"
#include "web/percent_encoding.h"

namespace tessaly {
namespace {

constexpr const char* kDefaultAgent =
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 2.0.50727; .NET CLR "
    "3.0.04506.648; .NET CLR 3.5.21022)";
constexpr const char* kDefaultAccept =
    "Accept: image/gif, image/bmp, image/x-xbitmap, image/jpeg, image/pjpeg, "
    "application/x-shockwave-flash, application/vnd.ms-excel, application/vnd.ms-powerpoint, "
    "application/msword, */*\r\n";
constexpr const char* kDefaultLanguage = "Accept-Language: zh-cn\r\n";
constexpr const char* kFormType = "Content-Type: application/x-www-form-urlencoded\r\n";

bool Mentions(const Text& headers, const char* name) {
  return FindText(headers, name, 1, true) > 0;
}

// The address as a header value: a CR or LF typed into it must not start a
// header line of its own, so control bytes are percent-encoded, as they are in
// the request line.
Text AsHeaderValue(const Text& address) {
  return Text(PercentEncode(address.view(),
                            [](unsigned char code) { return code < 0x20 || code == 0x7F; }));
}

}  // namespace

Text AgentFor(const Text& headers) {
  if (!Mentions(headers, "User-Agent:")) return kDefaultAgent;
  return TrimBothEnds(TextBetween(headers, "User-Agent:", "\r\n"));
}

Text CompleteHeaders(const Text& headers, const Text& address, const Text& method, int bodyLength,
                     const Text& cookies) {
  Text out = headers;
  if (!Mentions(out, "Accept")) out = ConcatText(out, kDefaultAccept);
  if (Mentions(out, "RefererNo")) {
    out = ReplaceSubtext(out, "RefererNo", "", 1, 1, true);
  } else if (!Mentions(out, "Referer")) {
    out = ConcatText(out, "Referer: ", AsHeaderValue(address), "\r\n");
  }
  if (!Mentions(out, "Accept-Language")) out = ConcatText(out, kDefaultLanguage);
  if (method == Text("POST") && bodyLength > 0) {
    if (!Mentions(out, "Content-Type")) out = ConcatText(out, kFormType);
    if (!Mentions(out, "Content-Length"))
      out = ConcatText(out, "Content-Length: ", ToText(bodyLength), "\r\n");
  }
  // The cookie line always comes last and ends the header block.
  if (!cookies.empty()) out = ConcatText(out, "Cookie: ", cookies, "\r\n\r\n");
  return out;
}

}  // namespace tessaly
