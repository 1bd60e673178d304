#pragma once
// What counts as the address of a download page, for every way one comes in:
// `tessaly ADDRESS`, the one-window channel, a drop on the window and
// tessaly-cli's arguments and lists. One rule, so that the two front ends take
// the same addresses and refuse the others for the same reasons; each words the
// reason in its own language. No library beyond the text toolkit, so that
// `tessaly` decides before it loads anything.

#include <cstddef>
#include <string>
#include <string_view>

namespace tessaly {

// Longer addresses are refused before anything is sent.
inline constexpr std::size_t kLongestPageAddress = 8192;

enum class PageAddressProblem {
  none,      // a page address: fetched as it is written
  empty,     // nothing but blanks
  tooLong,   // longer than kLongestPageAddress
  zeroByte,  // holds a zero byte
  notUtf8,   // its bytes are not UTF-8
  notHttp,   // names a scheme other than http or https
  noHost,    // names no host
};

// The address may have blanks (space, tab, CR, LF) around it. It is an http or
// https address, the scheme in any letter case, or one without a scheme, which
// the page request sends as http (as the window's address box does).
//
// With a scheme, any host name is taken: the user said it is an address, and
// a name without a dot may be a host on the local network. Without one the
// text must look like a host: a dotted name or address, "localhost", a
// bracketed IPv6 address, or any name with a port. A bare word ("files",
// "not-an-address") is a typo or a word of prose, and would only go out to the
// name service. The same test will pick addresses out of a pasted text.
//
// A port, when written, is digits; user info before an "@" is no part of the
// host; a blank inside the host is refused.
PageAddressProblem PageAddressProblemOf(std::string_view address);

// One line in English for the terminal, as "the page address names no host".
std::string PageAddressWords(PageAddressProblem problem);

// The text without the blanks (space, tab, CR, LF) around it.
std::string_view WithoutBlanksAround(std::string_view text);

}  // namespace tessaly
