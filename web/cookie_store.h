#pragma once
// The process's one cookie store, kept in memory and shared by every exchange.
// Nothing is written to disk.

#include "text/types.h"

namespace tessaly {

// Puts a cookie into the store for the host, as a response would have set it;
// data is the value with its attributes ("1; path=/").
void StoreCookie(const Text& host, const Text& name, const Text& data);
// Empties the store.
void ClearCookieStore();

}  // namespace tessaly
