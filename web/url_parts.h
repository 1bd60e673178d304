#pragma once
// Splitting an address into the host, path and port a request goes to. These
// are the system's own rules, not a URL parser: they cut at fixed markers.

#include <optional>
#include <string_view>

#include "text/types.h"

namespace tessaly {

// Schemes are matched in any letter case ("HTTP://" is "http://").

// The host, lower case: the address without any "https://" or "http://", up
// to the first "/" and then the first ":".
Text UrlHost(const Text& address);
// From the first "/" at or after the host to the end (query and fragment
// included); "/" when there is none.
Text UrlPath(const Text& address);
// The port after the host's ":", 80 when there is none, 0 when it is no number.
int UrlPort(const Text& address);

// An address is secure when it starts with "https://", in any case.
bool IsSecureAddress(const Text& address);
// Whether the address starts with "http://" or "https://", in any case.
bool HasHttpScheme(std::string_view address);
// The port of a secure address: the one written after its host, else 443.
int SecurePort(const Text& address);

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
