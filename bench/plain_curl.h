#pragma once
// The baselines' requests, made with plain libcurl: one fresh handle per
// request, the session cookie going from one to the next through a share.

#include <curl/curl.h>

#include <string>

namespace tessaly::bench {

inline std::size_t KeepBody(char* data, std::size_t size, std::size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

// The body of a GET, or of a POST when `form` is given; empty when the
// exchange failed.
inline std::string PlainFetch(CURLSH* cookies, const std::string& url,
                              const std::string* form = nullptr) {
  std::string body;
  CURL* easy = curl_easy_init();
  if (easy == nullptr) return body;
  curl_easy_setopt(easy, CURLOPT_SHARE, cookies);
  curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, KeepBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  if (form != nullptr) curl_easy_setopt(easy, CURLOPT_POSTFIELDS, form->c_str());
  if (curl_easy_perform(easy) != CURLE_OK) body.clear();
  curl_easy_cleanup(easy);
  return body;
}

// A share of cookies between handles; null when libcurl refuses one.
inline CURLSH* CookieShare() {
  CURLSH* cookies = curl_share_init();
  if (cookies != nullptr &&
      curl_share_setopt(cookies, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) != CURLSHE_OK) {
    curl_share_cleanup(cookies);
    return nullptr;
  }
  return cookies;
}

}  // namespace tessaly::bench
