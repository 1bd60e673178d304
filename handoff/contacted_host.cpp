#include "handoff/contacted_host.h"

#include <algorithm>

#include "text/ascii_case.h"
#include "web/url_parts.h"

namespace tessaly {

bool IsHttpAddress(std::string_view address) {
  return StartsWithIgnoringAsciiCase(address, "http://") ||
         StartsWithIgnoringAsciiCase(address, "https://");
}

std::optional<ContactedAddress> ContactedAddressOf(std::string_view address) {
  const std::size_t scheme = address.find("://");
  if (scheme == std::string_view::npos) return std::nullopt;
  const std::string_view rest = address.substr(scheme + 3);
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // Up to the first "/": what a reader that goes on past "?", "#" or "\" could
  // take for the authority.
  const std::string_view widest = rest.substr(0, rest.find('/'));
  const std::size_t at = widest.find('@');
  if (at != std::string_view::npos) {
    if (widest.find('@', at + 1) != std::string_view::npos) return std::nullopt;
    if (widest.find('\\') != std::string_view::npos) return std::nullopt;
    if (widest.find_first_of("?#") < at) return std::nullopt;
  }
  std::string_view host = authority.substr(authority.find('@') + 1);  // npos + 1 is 0
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view after = host.substr(close + 1);
    if (!after.empty() && after.front() != ':') return std::nullopt;
    host = host.substr(0, close + 1);
    if (host.size() == 2) return std::nullopt;  // "[]"
  } else {
    host = host.substr(0, host.find(':'));
  }
  if (host.empty()) return std::nullopt;

  ContactedAddress contacted;
  contacted.host = std::string(host);
  std::transform(contacted.host.begin(), contacted.host.end(), contacted.host.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  const std::string_view hostAndPort = authority.substr(authority.find('@') + 1);
  const std::string_view tail = rest.substr(authority.size());
  contacted.withoutUserInfo = std::string(address.substr(0, scheme + 3));
  contacted.withoutUserInfo.append(hostAndPort);
  if (tail.empty() || tail.front() != '/') contacted.withoutUserInfo += '/';
  contacted.withoutUserInfo.append(tail);
  // The store matches cookies by the tool's own split of an address, which
  // takes every "http://" out: in "http://http://page.example/" it reads
  // page.example where a downloader contacts the host "http". Where the two
  // disagree, cookies could not follow the host really contacted. (An IPv6
  // literal, which that split cannot read, gets no cookies at all.)
  // Cookies go with http and https alone; other schemes are not matched.
  if (contacted.host.front() != '[' && IsHttpAddress(address) &&
      UrlHost(Text(contacted.withoutUserInfo)).str() != contacted.host)
    return std::nullopt;
  return contacted;
}

}  // namespace tessaly
