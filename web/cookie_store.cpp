#include "web/cookie_store.h"

#include <memory>
#include <string>

#include "text/text_ops.h"
#include "web/curl_global.h"

namespace tessaly {
namespace {

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

// A transfer-less handle on the shared store, for adding and listing.
std::unique_ptr<CURL, EasyDeleter> StoreHandle() {
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (easy && curl_global::CookieShare() != nullptr) {
    curl_easy_setopt(easy.get(), CURLOPT_SHARE, curl_global::CookieShare());
    curl_easy_setopt(easy.get(), CURLOPT_COOKIEFILE, "");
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
  curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, line.c_str());
}

Text ListStoredCookies() {
  auto easy = StoreHandle();
  if (!easy) return {};
  curl_slist* cookies = nullptr;
  curl_easy_getinfo(easy.get(), CURLINFO_COOKIELIST, &cookies);
  std::string out;
  for (curl_slist* each = cookies; each != nullptr; each = each->next)
    out += std::string(each->data) + "\n";
  curl_slist_free_all(cookies);
  return Text(std::move(out));
}

void ClearCookieStore() {
  auto easy = StoreHandle();
  if (easy) curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, "ALL");
}

}  // namespace tessaly
