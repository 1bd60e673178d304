#include "web/cookie_store.h"

#include <memory>
#include <string>

#include "text/text_ops.h"
#include "web/curl_api.h"
#include "web/curl_global.h"

namespace tessaly {
namespace {

struct EasyDeleter {
  void operator()(CURL* easy) const { Curl()->easy_cleanup(easy); }
};

// A transfer-less handle on the shared store, for adding and listing; null
// when there is no store.
std::unique_ptr<CURL, EasyDeleter> StoreHandle() {
  if (curl_global::CookieShare() == nullptr) return nullptr;
  std::unique_ptr<CURL, EasyDeleter> easy(Curl()->easy_init());
  if (easy) {
    Curl()->easy_setopt(easy.get(), CURLOPT_SHARE, curl_global::CookieShare());
    Curl()->easy_setopt(easy.get(), CURLOPT_COOKIEFILE, "");
  }
  return easy;
}

}  // namespace

void StoreCookie(const Text& host, const Text& name, const Text& data) {
  auto easy = StoreHandle();
  if (!easy) return;
  // Without a domain the cookie would go to every host; scope it to this one.
  std::string line = "Set-Cookie: ";
  if (!name.empty()) line += name.str() + "=";
  line += data.str();
  if (FindText(data, "domain=", 1, true) <= 0) line += "; domain=" + host.str();
  Curl()->easy_setopt(easy.get(), CURLOPT_COOKIELIST, line.c_str());
}

void ClearCookieStore() {
  auto easy = StoreHandle();
  if (easy) Curl()->easy_setopt(easy.get(), CURLOPT_COOKIELIST, "ALL");
}

}  // namespace tessaly
