#include "web/url_parts.h"

#include <cmath>

#include "text/markers.h"
#include "text/text_ops.h"

namespace tessaly {
namespace {

// The port written in a host-and-port text, or the fallback when it has no ":".
int PortOf(const Text& hostAndPort, int fallback) {
  const int colon = FindText(hostAndPort, ":", 1, true);
  if (colon <= 0) return fallback;
  return static_cast<int>(
      std::trunc(ToNumber(TextRight(hostAndPort, hostAndPort.length() - colon))));
}

// The host-and-port text of an address whose scheme is `schemeLength` bytes long.
Text HostAndPort(const Text& address, int schemeLength) {
  const int slash = FindText(address, "/", schemeLength + 1, true);
  if (slash <= 0) return TextRight(address, address.length() - schemeLength);
  return TextMid(address, schemeLength + 1, slash - schemeLength - 1);
}

}  // namespace

Text UrlHost(const Text& address) {
  Text host = ReplaceSubtext(ReplaceSubtext(address, "https://", {}, 1, -1, false), "http://", {},
                             1, -1, false);
  if (FindText(host, "/") > 0) host = TextBefore(host, "/");
  host = ToLowerCase(host);
  if (FindText(host, ":") > 0) host = TextBefore(host, ":");
  return ToLowerCase(host);
}

Text UrlPath(const Text& address) {
  // The host is looked for after the scheme: a host such as "h" or "p" would
  // otherwise be found inside "http://" and the path would start at its slashes.
  int schemeLength = 0;
  if (CompareText(TextLeft(address, 7), "http://", false) == 0) schemeLength = 7;
  if (IsSecureAddress(address)) schemeLength = 8;
  const int hostAt = FindText(address, UrlHost(address), schemeLength + 1, true);
  const int slash = FindText(address, "/", hostAt, true);
  if (slash <= 0) return "/";
  return TextRight(address, address.length() - slash + 1);
}

int UrlPort(const Text& address) {
  if (CompareText(TextLeft(address, 7), "http://", false) == 0)
    return PortOf(HostAndPort(address, 7), 80);
  const int slash = FindText(address, "/", 1, true);
  return PortOf(slash <= 0 ? address : TextLeft(address, slash - 1), 80);
}

bool IsSecureAddress(const Text& address) {
  return CompareText(TextLeft(address, 8), "https://", false) == 0;
}

int SecurePort(const Text& address) { return PortOf(HostAndPort(address, 8), 443); }

}  // namespace tessaly
