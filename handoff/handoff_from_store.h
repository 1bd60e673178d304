#pragma once
// The hand-off record for what a retrieval left in an address box, with the
// cookies the process's store holds for the address it stands for.

#include <optional>

#include "handoff/handoff_record.h"

namespace tessaly {

// The cookies of the store that a browser would send to the host this address
// really contacts (handoff/contacted_host.h), its user info left aside; none
// when the address is refused there.
std::vector<CookiePair> StoreCookiesFor(const Text& address);

// BuildHandoffRecord with the store's cookies for the unwrapped address;
// nothing when the box's address does not unwrap.
std::optional<HandoffRecord> HandoffFromStore(AddressBox box, const Text& boxAddress,
                                              const Text& downloadPageUrl);

}  // namespace tessaly
