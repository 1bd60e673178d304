#pragma once
// Internal: libcurl's process-wide state. curl_global_init runs once before any
// handle exists; nothing here is ever torn down, because a request worker may
// still be running while the process ends.

#include <curl/curl.h>

namespace tessaly::curl_global {

void EnsureInitialised();
// The share handle that holds the process's one cookie store.
CURLSH* CookieShare();

}  // namespace tessaly::curl_global
