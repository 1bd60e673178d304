#pragma once
// What `tessaly ADDRESS`, the one-window channel and a drop may bring: the
// address of a download page, or a Thunder, FlashGet or QQ link. Told apart by
// the link schemes (handoff/link_schemes.h) and the page address rule
// (web/page_address.h), the same ones tessaly-cli decides by, and without any
// library, so that `tessaly` decides before it loads anything.

#include <string_view>

#include "web/page_address.h"

namespace tessaly {

enum class AddressKind { pageAddress, wrappedLink, other };

// A link when the text starts with one of the links' schemes, refused or not,
// since the window says why it refuses one; a page address when the page
// address rule takes it; other otherwise (PageAddressProblemOf says why).
// Blanks around the text do not count.
AddressKind KindOfAddress(std::string_view text);

}  // namespace tessaly
