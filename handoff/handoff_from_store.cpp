#include "handoff/handoff_from_store.h"

#include "handoff/contacted_host.h"
#include "web/address_encoding.h"
#include "web/address_split.h"
#include "web/cookie_store.h"

namespace tessaly {

std::vector<CookiePair> StoreCookiesFor(const Text& address) {
  // Matched as the downloader reads the address it is handed, not by the
  // tool's own split: user info would otherwise pass for the host.
  const std::optional<ContactedAddress> contacted =
      ContactedAddressOf(EncodeForRequestLine(address.view()));
  // No cookie leaves for an ftp server, in the clear.
  if (!contacted || contacted->host.front() == '[' || !HasHttpScheme(contacted->withoutUserInfo))
    return {};
  std::vector<CookiePair> pairs;
  for (const StoredCookie& cookie : CookiesFor(Text(contacted->withoutUserInfo)))
    pairs.push_back({cookie.name, cookie.value});
  return pairs;
}

std::optional<HandoffRecord> HandoffFromStore(AddressBox box, const Text& boxAddress,
                                              const Text& downloadPageUrl) {
  const std::optional<Text> address = UnwrappedAddress(box, boxAddress);
  if (!address) return std::nullopt;
  std::optional<HandoffRecord> record =
      BuildHandoffRecord(box, boxAddress, downloadPageUrl, StoreCookiesFor(*address));
  if (record) record->withSession = true;
  return record;
}

std::optional<HandoffRecord> HandoffRecordFor(AddressBox box, const Text& boxAddress,
                                              AddressSource source, const Text& downloadPageUrl) {
  if (source == AddressSource::link) return BuildHandoffRecord(box, boxAddress, Text(), {});
  return HandoffFromStore(box, boxAddress, downloadPageUrl);
}

}  // namespace tessaly
