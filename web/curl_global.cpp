#include "web/curl_global.h"

#include <array>
#include <mutex>

#include "web/curl_api.h"
#include "web/curl_handles.h"

namespace tessaly::curl_global {
namespace {

// One lock per kind of shared data, as libcurl asks for.
std::array<std::mutex, CURL_LOCK_DATA_LAST>& Locks() {
  static auto* locks = new std::array<std::mutex, CURL_LOCK_DATA_LAST>();
  return *locks;
}

void Lock(CURL*, curl_lock_data data, curl_lock_access, void*) { Locks()[data].lock(); }
void Unlock(CURL*, curl_lock_data data, void*) { Locks()[data].unlock(); }

// A share whose locks or cookie sharing did not take is not used at all: without
// its locks two workers would corrupt the store. The connection cache is
// shared too, so that calls to one peer from any thread reuse one connection;
// where libcurl refuses that, each transfer keeps its own as before.
CURLSH* SetUpShare(const CurlApi* curl) {
  if (curl == nullptr) return nullptr;
  ShareHandle share(curl->share_init(), {curl});
  if (share == nullptr) return nullptr;
  curl_lock_function lock = Lock;
  curl_unlock_function unlock = Unlock;
  if (curl->share_setopt(share.get(), CURLSHOPT_LOCKFUNC, lock) != CURLSHE_OK ||
      curl->share_setopt(share.get(), CURLSHOPT_UNLOCKFUNC, unlock) != CURLSHE_OK ||
      curl->share_setopt(share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) != CURLSHE_OK)
    return nullptr;
  static_cast<void>(curl->share_setopt(share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT));
  return share.release();
}

}  // namespace

CURLSH* CookieShare() {
  // A test that pretends libcurl is missing gets no store either.
  if (Curl() == nullptr) return nullptr;
  static CURLSH* share = SetUpShare(LoadedCurl());
  return share;
}

}  // namespace tessaly::curl_global
