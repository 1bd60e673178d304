#pragma once
// Text from a peer (aria2's messages, a page's file name, an argument echoed
// back) made safe to print on a terminal or to show in a window: a terminal
// acts on ESC and C1 controls (a clipboard write, a title, a cleared screen),
// and bidi controls make a name read other than it is.

#include <string>
#include <string_view>

namespace tessaly {

inline constexpr std::size_t kWholeText = std::string_view::npos;

// Valid UTF-8 in which every ill-formed part (as text/utf8.h reads it) is U+FFFD, a line break or
// tab is a blank, and every other control (U+0000-U+001F, U+007F-U+009F) and bidi or
// line-separating format character is '?'. Longer than `maxBytes`, it is cut at a character's end
// and "..." follows.
std::string DisplayText(std::string_view input, std::size_t maxBytes = kWholeText);

// True when the code point is one DisplayText never lets through.
bool IsHiddenControl(char32_t point);

}  // namespace tessaly
