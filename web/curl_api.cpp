/*
 * Loads libcurl into a table of function pointers on first use and hands that table out. The
 * loaded table and a test's replacement are held apart, so swapping one in leaves the other
 * untouched. A failed load is kept as null and not tried again.
 */
#include "web/curl_api.h"

#include <atomic>

#include "text/lazy_library.h"

namespace tessaly {

namespace {
// Separate from the pointer because a null replacement counts too: Curl() must then return null,
// not the loaded table.
std::atomic<bool> replaced{false};
std::atomic<const CurlApi*> replacement{nullptr};
}  // namespace

const CurlApi* LoadedCurl() {
  // Never destroyed: a worker may still use libcurl while the process ends.
  static const CurlApi* api = []() -> const CurlApi* {
    static auto* library = new LazyLibrary({"libcurl.so.4"});
    auto* table = new CurlApi();
    // The chain stops at the first function not found, and one missing function rejects the whole
    // library, so callers need not check single entries.
    const bool complete =
        library->Resolve(table->global_init, "curl_global_init") &&
        library->Resolve(table->easy_init, "curl_easy_init") &&
        library->Resolve(table->easy_cleanup, "curl_easy_cleanup") &&
        library->Resolve(table->easy_reset, "curl_easy_reset") &&
        library->Resolve(table->easy_setopt, "curl_easy_setopt") &&
        library->Resolve(table->easy_getinfo, "curl_easy_getinfo") &&
        library->Resolve(table->multi_init, "curl_multi_init") &&
        library->Resolve(table->multi_cleanup, "curl_multi_cleanup") &&
        library->Resolve(table->multi_add_handle, "curl_multi_add_handle") &&
        library->Resolve(table->multi_remove_handle, "curl_multi_remove_handle") &&
        library->Resolve(table->multi_perform, "curl_multi_perform") &&
        library->Resolve(table->multi_poll, "curl_multi_poll") &&
        library->Resolve(table->multi_wakeup, "curl_multi_wakeup") &&
        library->Resolve(table->multi_info_read, "curl_multi_info_read") &&
        library->Resolve(table->share_init, "curl_share_init") &&
        library->Resolve(table->share_setopt, "curl_share_setopt") &&
        library->Resolve(table->share_cleanup, "curl_share_cleanup") &&
        library->Resolve(table->slist_append, "curl_slist_append") &&
        library->Resolve(table->slist_free_all, "curl_slist_free_all") &&
        library->Resolve(table->version_info, "curl_version_info");
    // Initialises libcurl only through a complete table, as global_init itself may not be set
    // otherwise.
    if (!complete || table->global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
    return table;
  }();
  return api;
}

const CurlApi* Curl() { return replaced ? replacement.load() : LoadedCurl(); }

void ReplaceCurlForTesting(const CurlApi* table) {
  // The pointer goes first, so that a thread which sees the flag set finds the new table.
  replacement = table;
  replaced = true;
}

void RestoreCurl() { replaced = false; }

}  // namespace tessaly
