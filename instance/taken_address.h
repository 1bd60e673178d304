#pragma once
// What `tessaly ADDRESS`, the one-window channel and a drop may bring: the
// address of a download page, or a Thunder, FlashGet or QQ link. Decided here
// once for the command line and the window, by the scheme alone and without
// any library, so that `tessaly` decides before it loads anything.

#include <string_view>

namespace tessaly {

enum class AddressKind { pageAddress, wrappedLink, other };

// A page address starts with "http://" or "https://" (any letter case); a
// link with one of the wrapped links' schemes, refused or not, since the
// window says why it refuses one. Blanks around the text do not count.
AddressKind KindOfAddress(std::string_view text);

// The text without the blanks (space, tab, CR, LF) around it.
std::string_view WithoutBlanksAround(std::string_view text);

}  // namespace tessaly
