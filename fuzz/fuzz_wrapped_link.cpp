// A link handed to the tool by a browser, a terminal or a list: it decodes to
// an http, https or ftp address, or a magnet or ed2k file link, without
// control bytes and of the kind its scheme says, or is refused with a reason;
// an accepted address wraps and decodes back to itself.
#include <algorithm>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "handoff/wrapped_link.h"

using namespace tessaly;

namespace {

bool HasSchemeOfItsKind(const DecodedLink& link) {
  const std::string_view address = link.address;
  switch (link.kind) {
    case LinkKind::fileAddress:
      return address.starts_with("http://") || address.starts_with("https://") ||
             address.starts_with("ftp://");
    case LinkKind::magnet:
      return address.starts_with("magnet:?") && address.size() > 8;
    case LinkKind::ed2k:
      return address.starts_with("ed2k://|file|") && address.size() > 13;
  }
  return false;
}

void CheckAccepted(const DecodedLink& link) {
  fuzz::Require(HasSchemeOfItsKind(link));
  fuzz::Require(LinkKindOf(link.requestAddress) == link.kind);
  fuzz::Require(std::none_of(link.address.begin(), link.address.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  }));
  fuzz::Require(std::all_of(link.requestAddress.begin(), link.requestAddress.end(),
                            [](char c) { return c > 0x20 && c < 0x7F; }));
  fuzz::Require(!link.wrappers.empty() &&
                link.wrappers.size() <= static_cast<std::size_t>(kDeepestNesting));
  const std::string shown = ShownLinkAddress(link);
  fuzz::Require(std::none_of(shown.begin(), shown.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  }));
  for (const std::string& again : {ThunderLinkFor(link.address), FlashgetLinkFor(link.address)}) {
    if (again.size() > kLongestLink) continue;
    const LinkDecoding decoding = DecodeWrappedLink(again);
    fuzz::Require(decoding.link.has_value() && decoding.link->address == link.address);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const LinkDecoding decoding = DecodeWrappedLink(input);
  if (decoding.link) {
    fuzz::Require(IsWrappedLink(input));
    CheckAccepted(*decoding.link);
  }
  return 0;
}
