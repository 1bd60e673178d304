#include "web/curl_global.h"

#include <array>
#include <mutex>

namespace tessaly::curl_global {
namespace {

// One lock per kind of shared data, as libcurl asks for.
std::array<std::mutex, CURL_LOCK_DATA_LAST>& Locks() {
  static auto* locks = new std::array<std::mutex, CURL_LOCK_DATA_LAST>();
  return *locks;
}

void Lock(CURL*, curl_lock_data data, curl_lock_access, void*) { Locks()[data].lock(); }
void Unlock(CURL*, curl_lock_data data, void*) { Locks()[data].unlock(); }

}  // namespace

void EnsureInitialised() {
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)initialised;
}

CURLSH* CookieShare() {
  static CURLSH* share = [] {
    EnsureInitialised();
    CURLSH* handle = curl_share_init();
    if (handle == nullptr) return handle;
    curl_share_setopt(handle, CURLSHOPT_LOCKFUNC, Lock);
    curl_share_setopt(handle, CURLSHOPT_UNLOCKFUNC, Unlock);
    curl_share_setopt(handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    return handle;
  }();
  return share;
}

}  // namespace tessaly::curl_global
