#pragma once
// Internal: libcurl, opened on first use (see LazyLibrary). Every libcurl call
// of the web library goes through this table.

#include <curl/curl.h>

namespace tessaly {

struct CurlApi {
  decltype(&curl_global_init) global_init;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_reset) easy_reset;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_multi_init) multi_init;
  decltype(&curl_multi_cleanup) multi_cleanup;
  decltype(&curl_multi_add_handle) multi_add_handle;
  decltype(&curl_multi_remove_handle) multi_remove_handle;
  decltype(&curl_multi_perform) multi_perform;
  decltype(&curl_multi_poll) multi_poll;
  decltype(&curl_multi_wakeup) multi_wakeup;
  decltype(&curl_multi_info_read) multi_info_read;
  decltype(&curl_share_init) share_init;
  decltype(&curl_share_setopt) share_setopt;
  decltype(&curl_share_cleanup) share_cleanup;
  decltype(&curl_slist_append) slist_append;
  decltype(&curl_slist_free_all) slist_free_all;
  decltype(&curl_version_info) version_info;
};

// The table with curl_global_init done, or null when libcurl cannot be loaded
// (then no exchange happens: every request comes back empty). Callers check
// for null before any other libcurl call.
const CurlApi* Curl();

// The table as loaded, whatever a test put in its place.
const CurlApi* LoadedCurl();

// For tests: from now on Curl() returns `replacement` (null: as if libcurl
// could not be loaded), until RestoreCurl. Only while no exchange runs.
void ReplaceCurlForTesting(const CurlApi* replacement);
void RestoreCurl();

}  // namespace tessaly
