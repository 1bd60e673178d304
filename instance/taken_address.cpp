#include "instance/taken_address.h"

#include <array>

namespace tessaly {
namespace {

struct Prefix {
  std::string_view scheme;
  AddressKind kind;
};

// The wrapped links' schemes are the decoder's (handoff/wrapped_link.h); kept
// here too so that `tessaly` decides without loading what the decoder links,
// and a test holds the two lists together.
constexpr std::array<Prefix, 5> kPrefixes{{
    {"thunder://", AddressKind::wrappedLink},
    {"flashget://", AddressKind::wrappedLink},
    {"qqdl://", AddressKind::wrappedLink},
    {"http://", AddressKind::pageAddress},
    {"https://", AddressKind::pageAddress},
}};

bool StartsWithAnyCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::string_view WithoutBlanksAround(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

AddressKind KindOfAddress(std::string_view text) {
  const std::string_view address = WithoutBlanksAround(text);
  for (const Prefix& prefix : kPrefixes)
    if (StartsWithAnyCase(address, prefix.scheme)) return prefix.kind;
  return AddressKind::other;
}

}  // namespace tessaly
