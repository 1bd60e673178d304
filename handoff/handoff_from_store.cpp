#include "handoff/handoff_from_store.h"

#include "web/cookie_store.h"

namespace tessaly {

std::vector<CookiePair> StoreCookiesFor(const Text& address) {
  std::vector<CookiePair> pairs;
  for (const StoredCookie& cookie : CookiesFor(address))
    pairs.push_back({cookie.name, cookie.value});
  return pairs;
}

std::optional<HandoffRecord> HandoffFromStore(AddressBox box, const Text& boxAddress,
                                              const Text& downloadPageUrl) {
  const std::optional<Text> address = UnwrappedAddress(box, boxAddress);
  if (!address) return std::nullopt;
  return BuildHandoffRecord(box, boxAddress, downloadPageUrl, StoreCookiesFor(*address));
}

}  // namespace tessaly
