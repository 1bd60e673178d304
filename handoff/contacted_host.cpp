#include "handoff/contacted_host.h"

#include <algorithm>

#include "web/url_parts.h"

namespace tessaly {

std::optional<ContactedAddress> ContactedAddressOf(std::string_view address) {
  const std::optional<AddressParts> parts = SplitAddress(address);
  if (!parts || parts->scheme.empty() || address.find("://") == std::string_view::npos)
    return std::nullopt;
  const std::string_view rest = address.substr(parts->scheme.size() + 3);
  // Up to the first "/": what a reader that goes on past "?", "#" or "\" could
  // take for the authority.
  const std::string_view widest = rest.substr(0, rest.find('/'));
  const std::size_t at = widest.find('@');
  if (at != std::string_view::npos) {
    if (widest.find('@', at + 1) != std::string_view::npos) return std::nullopt;
    if (widest.find('\\') != std::string_view::npos) return std::nullopt;
    if (widest.find_first_of("?#") < at) return std::nullopt;
  }
  if (parts->host.empty() || parts->host == "[]") return std::nullopt;

  ContactedAddress contacted;
  contacted.host = std::string(parts->host);
  std::transform(contacted.host.begin(), contacted.host.end(), contacted.host.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  const std::string_view hostAndPort =
      parts->authority.substr(parts->hasUserInfo ? parts->userInfo.size() + 1 : 0);
  contacted.withoutUserInfo = std::string(address.substr(0, parts->scheme.size() + 3));
  contacted.withoutUserInfo.append(hostAndPort);
  if (parts->tail.empty() || parts->tail.front() != '/') contacted.withoutUserInfo += '/';
  contacted.withoutUserInfo.append(parts->tail);
  // The store matches cookies by the tool's own split of an address, which
  // takes every "http://" out: in "http://http://page.example/" it reads
  // page.example where a downloader contacts the host "http". Where the two
  // disagree, cookies could not follow the host really contacted. (An IPv6
  // literal, which that split cannot read, gets no cookies at all.)
  // Cookies go with http and https alone; other schemes are not matched.
  if (contacted.host.front() != '[' && HasHttpScheme(address) &&
      UrlHost(Text(contacted.withoutUserInfo)).str() != contacted.host)
    return std::nullopt;
  return contacted;
}

}  // namespace tessaly
