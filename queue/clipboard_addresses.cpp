#include "queue/clipboard_addresses.h"

#include <algorithm>

#include "web/url_parts.h"

namespace tessaly {
namespace {

// The host and port the page would be fetched from, by the tool's own rule;
// an address with user info is another program's idea of a host, not the
// service's.
bool OnServiceHost(const std::string& address, const Text& serviceHost) {
  const std::optional<AddressParts> parts = SplitAddress(address);
  if (!parts || parts->hasUserInfo) return false;
  const Text page(address);
  return UrlHost(page) == UrlHost(serviceHost) && UrlPort(page) == UrlPort(serviceHost);
}

}  // namespace

std::vector<PickedAddress> ClipboardAddresses(std::string_view text, const Text& serviceHost) {
  if (text.size() > kLongestWatchedText) return {};
  std::vector<PickedAddress> picked = PickAddresses(text);
  std::erase_if(picked, [&](const PickedAddress& address) {
    return address.kind == AddressKind::pageAddress && !OnServiceHost(address.address, serviceHost);
  });
  return picked;
}

}  // namespace tessaly
