#pragma once
// Splitting an address into the host, path and port a request goes to. These
// are the system's own rules, not a URL parser: they cut at fixed markers.

#include "text/types.h"
#include "web/address_split.h"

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
// The port of a secure address: the one written after its host, else 443.
int SecurePort(const Text& address);

}  // namespace tessaly
