#pragma once
// The split of an address that the launcher, the window and the command line
// share. Kept apart from the system's own cuts (url_parts.h) so that what
// links only this, the launcher among them, carries no code page and no ICU.

#include <optional>
#include <string_view>

namespace tessaly {

// Whether the address starts with "http://" or "https://", in any case.
bool HasHttpScheme(std::string_view address);

// An address as the programs it is handed to (curl, wget, aria2) read it, and
// as the tool reads the addresses it hands on or is given: "scheme://" (a
// "://" after other characters, as in a query, names no scheme), then
// the authority up to the first of "/?#", in it user info up to its last "@",
// then the host (an IPv6 literal with its brackets) and after its ":" the
// port. The tool's own requests go by UrlHost above, the system's rule.
struct AddressParts {
  std::string_view scheme;  // without "://"
  bool hasScheme = false;   // "://" after nothing but scheme letters
  std::string_view authority;
  std::string_view userInfo;  // without its "@"
  bool hasUserInfo = false;
  std::string_view host;  // as written; may be empty
  std::string_view port;  // what follows the host's ":"; may be empty
  bool hasPort = false;
  std::string_view tail;  // from the first of "/?#" on
};

// Nothing when an IPv6 literal's "[" is not closed, or its "]" is followed by
// anything but ":".
std::optional<AddressParts> SplitAddress(std::string_view address);

}  // namespace tessaly
