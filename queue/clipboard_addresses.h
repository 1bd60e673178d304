#pragma once
// What a text another program put on the clipboard brings to a watching
// window: the links it holds and the download pages of the service's own
// host, picked as a pasted text's are (queue/address_picker.h). Anything else
// a user copies while browsing (other sites' pages, prose) brings nothing.

#include <cstddef>
#include <string_view>
#include <vector>

#include "queue/address_picker.h"
#include "text/types.h"

namespace tessaly {

// A longer text is no copied link or list of them: it is not read at all, so
// a huge copy elsewhere never holds up the window.
inline constexpr std::size_t kLongestWatchedText = std::size_t{1} << 20;

// In the text's order, each once; empty when the text brings nothing.
// `serviceHost` is the service's host, with its port when not 80.
std::vector<PickedAddress> ClipboardAddresses(std::string_view text, const Text& serviceHost);

}  // namespace tessaly
