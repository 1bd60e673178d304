#include "queue/address_picker.h"

#include <cctype>
#include <unordered_set>

#include "handoff/link_schemes.h"
#include "text/ascii_case.h"

namespace tessaly {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// The bytes an address is written with (RFC 3986, "%" included). Anything
// else, a blank, a quote, a bracket or any byte of a Chinese character, ends it.
bool IsAddressByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte <= 0x20 || byte >= 0x7F) return false;
  return std::string_view("\"<>\\^`{|}").find(c) == npos;
}

// Prose puts these after an address ("见 http://a/file/1。" is caught by the
// byte rule; "see http://a/file/1." by this one).
std::string_view WithoutTrailingPunctuation(std::string_view word) {
  while (!word.empty() && std::string_view(".,;:!?)]'*").find(word.back()) != npos)
    word.remove_suffix(1);
  return word;
}

// Where inside a word an address starts: "地址:http://…" keeps the colon's
// word together, so the address is looked for from its scheme on.
std::size_t AddressStart(std::string_view word) {
  std::size_t best = npos;
  const auto consider = [&](std::string_view prefix) {
    for (std::size_t at = 0; at + prefix.size() <= word.size(); ++at) {
      if (StartsWithIgnoringAsciiCase(word.substr(at), prefix)) {
        if (at < best) best = at;
        return;
      }
    }
  };
  consider("http://");
  consider("https://");
  for (const LinkScheme& scheme : kLinkSchemes) consider(scheme.prefix);
  return best == npos ? 0 : best;
}

// A file's page: an id after the last "/file/" (workflow/download_page.h's
// rule), up to the end, a query or a fragment.
bool NamesAFile(std::string_view address) {
  const std::size_t marker = address.rfind("/file/");
  if (marker == npos) return false;
  const std::string_view id = address.substr(marker + 6);
  return !id.empty() && id.front() != '?' && id.front() != '#' && id.front() != '/';
}

}  // namespace

std::string AddressKey(const PickedAddress& address) {
  std::string key = address.address;
  if (address.kind == AddressKind::wrappedLink) {
    // The Base64 after the scheme is case-sensitive; the scheme is not.
    const LinkScheme* scheme = LinkSchemeOf(key);
    if (scheme != nullptr) key.replace(0, scheme->prefix.size(), scheme->prefix);
    return key;
  }
  std::size_t hostStart = key.find("://");
  if (hostStart == std::string::npos) {
    key.insert(0, "http://");
    hostStart = 4;
  }
  hostStart += 3;
  std::size_t hostEnd = key.find_first_of("/?#", hostStart);
  if (hostEnd == std::string::npos) hostEnd = key.size();
  for (std::size_t i = 0; i < hostEnd; ++i)
    key[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(key[i])));
  return key;
}

std::vector<PickedAddress> PickAddresses(std::string_view text, std::size_t most) {
  std::vector<PickedAddress> picked;
  std::unordered_set<std::string> seen;
  std::size_t at = 0;
  while (at < text.size() && picked.size() < most) {
    while (at < text.size() && !IsAddressByte(text[at])) ++at;
    std::size_t end = at;
    while (end < text.size() && IsAddressByte(text[end])) ++end;
    std::string_view word = text.substr(at, end - at);
    at = end;
    word = WithoutTrailingPunctuation(word.substr(AddressStart(word)));
    if (word.empty()) continue;
    const AddressKind kind = KindOfAddress(word);
    if (kind == AddressKind::other) continue;
    if (kind == AddressKind::pageAddress && !NamesAFile(word)) continue;
    PickedAddress address{kind, std::string(word)};
    if (seen.insert(AddressKey(address)).second) picked.push_back(std::move(address));
  }
  return picked;
}

}  // namespace tessaly
