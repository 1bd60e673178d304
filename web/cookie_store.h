#pragma once
// The process's one cookie store, kept in memory and shared by every exchange.
// Nothing is written to disk. Only libcurl's cookie engine fills it, so every
// cookie in it passed the engine's rules (origin, Domain, Path, Secure, at most
// 50 per response) for the address that set it.

#include <cstdint>
#include <string>
#include <vector>

#include "text/types.h"

namespace tessaly {

struct StoredCookie {
  Text name;
  Text value;
  Text domain;  // without a leading dot
  Text path;
  bool hostOnly = true;  // false: subdomains of `domain` get it too
  bool secure = false;   // sent on https only
  bool httpOnly = false;
  std::int64_t expires = 0;  // seconds since 1970; 0 ends with the process
};

// Every cookie in the store, in the store's order.
std::vector<StoredCookie> StoredCookies();

// The cookies a browser would send to this address: the host equals the
// cookie's domain (or lies under it, for a domain cookie), the path lies
// under the cookie's path, a Secure cookie only on https, none expired.
std::vector<StoredCookie> CookiesFor(const Text& address);

// Adds cookies exactly as libcurl's engine wrote them out (the Netscape lines
// of CURLINFO_COOKIELIST) after it parsed them for the address that set them.
// Lines of any other origin must not come here: they skip the engine's rules.
void ImportParsedCookies(const std::vector<std::string>& netscapeLines);

// Empties the store.
void ClearCookieStore();

}  // namespace tessaly
