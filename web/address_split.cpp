#include "web/address_split.h"

#include "text/ascii_case.h"

namespace tessaly {

bool HasHttpScheme(std::string_view address) {
  return StartsWithIgnoringAsciiCase(address, "http://") ||
         StartsWithIgnoringAsciiCase(address, "https://");
}

std::optional<AddressParts> SplitAddress(std::string_view address) {
  AddressParts parts;
  std::string_view rest = address;
  constexpr std::string_view kSchemeLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-.";
  if (const std::size_t scheme = address.find("://");
      scheme != std::string_view::npos &&
      address.substr(0, scheme).find_first_not_of(kSchemeLetters) == std::string_view::npos) {
    parts.scheme = address.substr(0, scheme);
    parts.hasScheme = true;
    rest = address.substr(scheme + 3);
  }
  parts.authority = rest.substr(0, rest.find_first_of("/?#"));
  parts.tail = rest.substr(parts.authority.size());
  std::string_view hostAndPort = parts.authority;
  if (const std::size_t at = hostAndPort.rfind('@'); at != std::string_view::npos) {
    parts.userInfo = hostAndPort.substr(0, at);
    parts.hasUserInfo = true;
    hostAndPort.remove_prefix(at + 1);
  }
  std::size_t colon = hostAndPort.find(':');
  if (!hostAndPort.empty() && hostAndPort.front() == '[') {
    const std::size_t close = hostAndPort.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    colon = close + 1;
    if (colon < hostAndPort.size() && hostAndPort[colon] != ':') return std::nullopt;
    if (colon == hostAndPort.size()) colon = std::string_view::npos;
  }
  parts.host = hostAndPort.substr(0, colon);
  if (colon != std::string_view::npos) {
    parts.hasPort = true;
    parts.port = hostAndPort.substr(colon + 1);
  }
  return parts;
}

}  // namespace tessaly
