#pragma once
// Internal: owners of libcurl handles, one deleter per kind of handle. Each
// keeps the table its handle was made with, so a handle is always released by
// the library that made it.

#include <curl/curl.h>

#include <memory>

#include "web/curl_api.h"

namespace tessaly {

struct EasyDeleter {
  const CurlApi* api;
  void operator()(CURL* easy) const { api->easy_cleanup(easy); }
};
struct MultiDeleter {
  const CurlApi* api;
  void operator()(CURLM* multi) const { api->multi_cleanup(multi); }
};
struct ListDeleter {
  const CurlApi* api;
  void operator()(curl_slist* list) const { api->slist_free_all(list); }
};
struct ShareDeleter {
  const CurlApi* api;
  void operator()(CURLSH* share) const { api->share_cleanup(share); }
};

using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;
using SlistHandle = std::unique_ptr<curl_slist, ListDeleter>;
using ShareHandle = std::unique_ptr<CURLSH, ShareDeleter>;

// An easy handle whose options all go through Set. The first option libcurl
// refuses (an older libcurl loaded at run time may lack a protocol limit or a
// TLS setting) marks the handle unusable: nothing may be sent on it, because
// it would go out without a limit the exchange relies on.
class EasyHandle {
 public:
  explicit EasyHandle(const CurlApi* api) : api_(api), handle_(api->easy_init(), {api}) {}

  CURL* get() const { return handle_.get(); }
  const CurlApi* api() const { return api_; }

  // Whether this option and every one before it took.
  template <typename Value>
  bool Set(CURLoption option, Value value) {
    if (handle_ == nullptr || !allSet_) return allSet_ = false;
    allSet_ = api_->easy_setopt(handle_.get(), option, value) == CURLE_OK;
    return allSet_;
  }
  bool AllSet() const { return handle_ != nullptr && allSet_; }

  // Every option back to libcurl's default, for a handle kept for the next
  // exchange: nothing one exchange set (a body, a header list, a callback's
  // data) reaches the next. Its connections and caches stay.
  void Reset() {
    if (handle_ == nullptr) return;
    // The list of cookie files is let go by a reset without being freed: a
    // NULL file frees it first (and detaches a shared jar, which stays whole).
    api_->easy_setopt(handle_.get(), CURLOPT_COOKIEFILE, static_cast<char*>(nullptr));
    api_->easy_reset(handle_.get());
    allSet_ = true;
  }

  template <typename Value>
  bool Get(CURLINFO info, Value* value) const {
    return handle_ != nullptr && api_->easy_getinfo(handle_.get(), info, value) == CURLE_OK;
  }

 private:
  const CurlApi* api_;
  std::unique_ptr<CURL, EasyDeleter> handle_;
  bool allSet_ = true;
};

}  // namespace tessaly
