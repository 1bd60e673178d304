#pragma once
// The addresses a free text holds (a forum post, a chat message, a list):
// download-page addresses and Thunder, FlashGet or QQ links, told apart by
// the same rules `tessaly ADDRESS` and tessaly-cli decide by
// (instance/taken_address.h). Prose around them, Chinese punctuation
// included, is left aside.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "instance/taken_address.h"

namespace tessaly {

// A text holding more is cut there: a paste of millions of lines must not
// become a queue the window cannot show.
inline constexpr std::size_t kMostPickedAddresses = 10000;

struct PickedAddress {
  AddressKind kind = AddressKind::other;  // pageAddress or wrappedLink
  std::string address;                    // as the text wrote it
  friend bool operator==(const PickedAddress&, const PickedAddress&) = default;
};

// In the order the text gives them, each address once. A page address counts
// only when it names a file (a "/file/" with an id after it, as the page rules
// read it), so a forum's own links are not taken for downloads; a link counts
// whatever it holds, since the window says why it refuses one.
std::vector<PickedAddress> PickAddresses(std::string_view text,
                                         std::size_t most = kMostPickedAddresses);

// The form two writings of one address share: scheme and host in small
// letters, "http://" where none was written. Addresses with the same key are
// one entry of a queue.
std::string AddressKey(const PickedAddress& address);

}  // namespace tessaly
