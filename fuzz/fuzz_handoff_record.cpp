// The hand-off record from what a page left in an address box: the unwrapping
// of each box's address, the name to save under, the host a downloader
// contacts and the Cookie line, with their promises as properties.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "handoff/ascii_host.h"
#include "handoff/contacted_host.h"
#include "handoff/handoff_record.h"
#include "text/utf8.h"
#include "web/address_encoding.h"
#include "web/address_split.h"
#include "web/url_parts.h"

using namespace tessaly;

namespace {

// The host, derived here apart from the hand-off: the authority is what follows
// "://" up to "/", "?" or "#"; refused when the part up to the first "/" has
// more than one "@", a "@" and a "\", or a "@" behind a "?" or "#".
std::optional<std::string> HostByHand(std::string_view address) {
  const std::size_t scheme = address.find("://");
  if (scheme == std::string_view::npos) return std::nullopt;
  std::string_view rest = address.substr(scheme + 3);
  std::size_t ats = 0;
  bool backslash = false;
  bool queryOrFragment = false;
  bool atBehindQuery = false;
  for (const char c : rest) {
    if (c == '/') break;
    if (c == '\\') backslash = true;
    if (c == '?' || c == '#') queryOrFragment = true;
    if (c == '@') {
      ++ats;
      atBehindQuery = atBehindQuery || queryOrFragment;
    }
  }
  if (ats > 1 || (ats == 1 && (backslash || atBehindQuery))) return std::nullopt;
  std::string host;
  for (const char c : rest) {
    if (c == '/' || c == '?' || c == '#') break;
    host += c;
  }
  if (const std::size_t at = host.rfind('@'); at != std::string::npos) host.erase(0, at + 1);
  if (!host.empty() && host[0] == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string::npos || close == 1) return std::nullopt;
    if (close + 1 < host.size() && host[close + 1] != ':') return std::nullopt;
    host.resize(close + 1);
  } else if (const std::size_t colon = host.find(':'); colon != std::string::npos) {
    host.resize(colon);
  }
  if (host.empty()) return std::nullopt;
  for (char& c : host)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  return host;
}

// Whether the cookie store's own split of the address (UrlHost), user info
// left out and a "/" before a bare query, reads another host. An IPv6 literal
// gets no cookies, so it never disagrees.
bool SplitDisagrees(std::string_view address, const std::string& host) {
  if (host.front() == '[') return false;
  const std::size_t scheme = address.find("://");
  const std::string_view rest = address.substr(scheme + 3);
  const std::size_t end = std::min(rest.find_first_of("/?#"), rest.size());
  const std::string_view authority = rest.substr(0, end);
  const std::size_t at = authority.rfind('@');
  std::string without(address.substr(0, scheme + 3));
  without.append(at == std::string_view::npos ? authority : authority.substr(at + 1));
  if (end == rest.size() || rest[end] != '/') without += '/';
  without.append(rest.substr(end));
  return UrlHost(Text(without)).str() != host;
}

bool IsControlOrBidi(char32_t point) {
  return point < 0x20 || (point >= 0x7F && point <= 0x9F) || (point >= 0x202A && point <= 0x202E) ||
         (point >= 0x2066 && point <= 0x2069) || point == 0x200E || point == 0x200F ||
         point == 0x061C;
}

void CheckSaveName(const std::string& name) {
  fuzz::Require(!name.empty() && name.size() <= 255);
  fuzz::Require(IsValidUtf8(name));
  fuzz::Require(name.find('/') == std::string::npos);
  fuzz::Require(name.front() != '-' && name.front() != '.');
  const std::u32string points = fuzz::CodePointsOf(name);
  fuzz::Require(std::none_of(points.begin(), points.end(), IsControlOrBidi));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The box's address, the download page, then cookie pairs as name and value in turn.
  const std::vector<Text> parts = fuzz::SplitAtZero(data, size, 8);
  std::vector<CookiePair> cookies;
  for (std::size_t i = 2; i + 1 < parts.size(); i += 2) cookies.push_back({parts[i], parts[i + 1]});

  CheckSaveName(SaveNameFor(parts[0]));
  for (const AddressBox box : {AddressBox::plain, AddressBox::thunder, AddressBox::flashget}) {
    const std::optional<Text> unwrapped = UnwrappedAddress(box, parts[0]);
    if (unwrapped) CheckSaveName(SaveNameFor(*unwrapped));
    const std::optional<HandoffRecord> record =
        BuildHandoffRecord(box, parts[0], parts[1], cookies);
    fuzz::Require(record.has_value() <= unwrapped.has_value());
    if (!record) {
      // Refused only where the host has no ASCII (IDNA) form, where it cannot
      // be told for sure, or where the store's own split of the address reads
      // another host.
      if (unwrapped) {
        const auto ascii = WithAsciiHost(unwrapped->view());
        if (!std::holds_alternative<std::string>(ascii)) continue;
        const std::string encoded = EncodeForRequestLine(std::get<std::string>(ascii));
        const std::optional<std::string> host = HostByHand(encoded);
        fuzz::Require(!host || SplitDisagrees(encoded, *host));
      }
      continue;
    }
    CheckSaveName(record->fileName);
    fuzz::Require(std::all_of(record->cookies.begin(), record->cookies.end(),
                              [](char c) { return c >= 0x20 && c <= 0x7E; }));
    const std::optional<std::string> host = HostByHand(record->address);
    const std::optional<ContactedAddress> contacted = ContactedAddressOf(record->address);
    fuzz::Require(host.has_value() && contacted.has_value() && contacted->host == *host);
    // The address for cookies holds no user info and names the same host.
    const std::optional<ContactedAddress> again = ContactedAddressOf(contacted->withoutUserInfo);
    fuzz::Require(again.has_value() && again->host == *host);
    // What really decides the cookies: the store's split of that address.
    // Cookies go with http and https alone; any other address carries none.
    if (HasHttpScheme(record->address)) {
      fuzz::Require(!SplitDisagrees(record->address, *host));
    } else {
      fuzz::Require(record->cookies.empty());
    }
  }
  return 0;
}
