#include "web/cookie_store.h"

#include <ctime>
#include <optional>
#include <string_view>

#include "text/text_ops.h"
#include "web/curl_api.h"
#include "web/curl_global.h"
#include "web/curl_handles.h"
#include "web/url_parts.h"

namespace tessaly {
namespace {

// A transfer-less handle on the shared store, for adding and listing; null
// when there is no store or the handle cannot be attached to it.
std::optional<EasyHandle> StoreHandle() {
  const CurlApi* curl = Curl();
  if (curl == nullptr || curl_global::CookieShare() == nullptr) return std::nullopt;
  EasyHandle easy(curl);
  if (!easy.Set(CURLOPT_SHARE, curl_global::CookieShare()) || !easy.Set(CURLOPT_COOKIEFILE, ""))
    return std::nullopt;
  return easy;
}

// One line of libcurl's Netscape listing: domain, subdomains too, path,
// secure, expiry, name, value, separated by tabs.
std::optional<StoredCookie> ParseNetscapeLine(std::string_view line) {
  constexpr std::string_view kHttpOnly = "#HttpOnly_";
  StoredCookie cookie;
  if (line.substr(0, kHttpOnly.size()) == kHttpOnly) {
    cookie.httpOnly = true;
    line.remove_prefix(kHttpOnly.size());
  }
  std::string_view fields[7];
  for (int i = 0; i < 6; ++i) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return std::nullopt;
    fields[i] = line.substr(0, tab);
    line.remove_prefix(tab + 1);
  }
  fields[6] = line;
  std::string_view domain = fields[0];
  if (!domain.empty() && domain.front() == '.') domain.remove_prefix(1);
  cookie.domain = Text(domain);
  cookie.hostOnly = fields[1] != "TRUE";
  cookie.path = Text(fields[2]);
  cookie.secure = fields[3] == "TRUE";
  cookie.expires = std::strtoll(std::string(fields[4]).c_str(), nullptr, 10);
  cookie.name = Text(fields[5]);
  cookie.value = Text(fields[6]);
  return cookie;
}

bool DomainMatches(const StoredCookie& cookie, std::string_view host) {
  const std::string domain = ToLowerCase(cookie.domain).str();
  if (host == domain) return true;
  return !cookie.hostOnly && host.size() > domain.size() &&
         host.substr(host.size() - domain.size()) == domain &&
         host[host.size() - domain.size() - 1] == '.';
}

bool PathMatches(std::string_view cookiePath, std::string_view path) {
  if (cookiePath.empty()) cookiePath = "/";
  if (path.substr(0, cookiePath.size()) != cookiePath) return false;
  return path.size() == cookiePath.size() || cookiePath.back() == '/' ||
         path[cookiePath.size()] == '/';
}

// Each thread lists through a handle of its own, kept for its life (the share
// outlives every thread): making one per listing cost as much as the listing.
EasyHandle* ListingHandle() {
  thread_local std::optional<EasyHandle> handle = StoreHandle();
  return handle ? &*handle : nullptr;
}

}  // namespace

std::vector<StoredCookie> StoredCookies() {
  std::vector<StoredCookie> cookies;
  EasyHandle* easy = ListingHandle();
  if (easy == nullptr) return cookies;
  curl_slist* raw = nullptr;
  if (!easy->Get(CURLINFO_COOKIELIST, &raw)) return cookies;
  const SlistHandle lines(raw, {easy->api()});
  for (const curl_slist* line = lines.get(); line != nullptr; line = line->next)
    if (auto cookie = ParseNetscapeLine(line->data)) cookies.push_back(std::move(*cookie));
  return cookies;
}

std::vector<StoredCookie> CookiesFor(const Text& address) {
  const bool secure = IsSecureAddress(address);
  const std::string host = UrlHost(address).str();
  std::string path = UrlPath(address).str();
  path = path.substr(0, path.find_first_of("?#"));
  const std::int64_t now = std::time(nullptr);
  std::vector<StoredCookie> sent;
  for (StoredCookie& cookie : StoredCookies()) {
    if (cookie.expires != 0 && cookie.expires <= now) continue;
    if (cookie.secure && !secure) continue;
    if (!DomainMatches(cookie, host) || !PathMatches(cookie.path.view(), path)) continue;
    sent.push_back(std::move(cookie));
  }
  return sent;
}

void ImportParsedCookies(const std::vector<std::string>& netscapeLines) {
  if (netscapeLines.empty()) return;
  auto easy = StoreHandle();
  if (!easy) return;
  for (const std::string& line : netscapeLines) {
    if (easy->Set(CURLOPT_COOKIELIST, line.c_str())) continue;
    // A refused line leaves the handle unusable; the lines after it get a new one.
    easy = StoreHandle();
    if (!easy) return;
  }
}

void ClearCookieStore() {
  auto easy = StoreHandle();
  if (easy) easy->Set(CURLOPT_COOKIELIST, "ALL");
}

}  // namespace tessaly
