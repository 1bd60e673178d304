#include "instance/taken_address.h"

#include "handoff/wrapped_link.h"

namespace tessaly {
namespace {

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
  if (IsWrappedLink(address)) return AddressKind::wrappedLink;
  if (StartsWithAnyCase(address, "http://") || StartsWithAnyCase(address, "https://"))
    return AddressKind::pageAddress;
  return AddressKind::other;
}

}  // namespace tessaly
