#pragma once
// The hand-off record for what a retrieval or a link left in an address box,
// with the cookies the process's store holds for the address it stands for
// when a retrieval's session made it. The window and the command line both
// decide here which record a box or a result stands for.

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

// What made the addresses in the boxes.
enum class AddressSource {
  retrieval,  // the captcha and address steps, in the session the store holds
  link,       // a link taken apart: no session made it, so no cookie and no Referer go
};

// The record a box's address stands for: with the session (HandoffFromStore)
// after a retrieval, without it after a link.
std::optional<HandoffRecord> HandoffRecordFor(AddressBox box, const Text& boxAddress,
                                              AddressSource source, const Text& downloadPageUrl);

}  // namespace tessaly
