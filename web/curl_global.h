#pragma once
// Internal: the process's one cookie store and connection cache, a libcurl
// share handle. It is never torn down, because a request worker may still run
// while the process ends.

#include <curl/curl.h>

namespace tessaly::curl_global {

// Null when libcurl is not available.
CURLSH* CookieShare();

}  // namespace tessaly::curl_global
