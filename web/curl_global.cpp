#include "web/curl_global.h"

#include <array>
#include <mutex>

#include "web/curl_api.h"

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

CURLSH* CookieShare() {
  static CURLSH* share = []() -> CURLSH* {
    const CurlApi* curl = Curl();
    if (curl == nullptr) return nullptr;
    CURLSH* handle = curl->share_init();
    if (handle == nullptr) return nullptr;
    curl->share_setopt(handle, CURLSHOPT_LOCKFUNC, Lock);
    curl->share_setopt(handle, CURLSHOPT_UNLOCKFUNC, Unlock);
    curl->share_setopt(handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    return handle;
  }();
  return share;
}

}  // namespace tessaly::curl_global
