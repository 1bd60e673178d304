#pragma once
// The host that curl, wget or aria2 really contacts for an address, as they
// read it (web's SplitAddress): user info and port are no part of it. The
// tool's own requests split addresses by their own rule (UrlHost); a
// downloader that is handed an address does not, so the hand-off scopes
// cookies by this one.

#include <optional>
#include <string>
#include <string_view>

namespace tessaly {

struct ContactedAddress {
  // Lower case; an IPv6 literal keeps its brackets.
  std::string host;
  // The address without its user info, for matching cookies: the scheme, the
  // host and port, then the path, query and fragment (with a "/" in front
  // when the address has no path).
  std::string withoutUserInfo;
};

// After "scheme://" up to the first of "/?#" is the authority; up to its last
// "@" is user info. Nothing when the address names no scheme or no host, or
// when its user info could be read two ways: more than one "@", a "@" beside a
// "\" before the first "/" (some read "\" as "/"), or a "@" after a "?" or "#"
// that comes before the first "/" (some let those end the authority, others
// do not). Nothing, too, when the tool's own split of the address (web's
// UrlHost, by which the cookie store matches) reads another host; that split
// is compared for http and https addresses only, the ones cookies go with.
std::optional<ContactedAddress> ContactedAddressOf(std::string_view address);

}  // namespace tessaly
