// A pasted or dropped text, a forum post or a list of millions of lines:
// every address picked out of it is one the page address rule or the link
// decoder takes, written in the text as it was picked, in the text's order,
// each address once, and never more than asked for.
#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "handoff/wrapped_link.h"
#include "queue/address_picker.h"
#include "web/page_address.h"

using namespace tessaly;

namespace {

// One address, by hand: scheme and host in small letters, "http://" where
// none was written; the link's Base64 keeps its case.
std::string SameAddress(const PickedAddress& picked) {
  std::string key = picked.address;
  const std::size_t scheme = key.find("://");
  if (picked.kind == AddressKind::pageAddress && scheme == std::string::npos)
    key.insert(0, "http://");
  const std::size_t hostStart = key.find("://") + 3;
  const std::size_t hostEnd = picked.kind == AddressKind::wrappedLink
                                  ? hostStart
                                  : std::min(key.find_first_of("/?#", hostStart), key.size());
  std::transform(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(hostEnd), key.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return key;
}

void Check(std::string_view text, std::size_t most) {
  const std::vector<PickedAddress> picked = PickAddresses(text, most);
  fuzz::Require(picked.size() <= most);
  std::set<std::string> seen;
  std::size_t from = 0;
  for (const PickedAddress& address : picked) {
    const std::string_view written = address.address;
    fuzz::Require(!written.empty());
    fuzz::Require(
        std::all_of(written.begin(), written.end(), [](char c) { return c > 0x20 && c < 0x7F; }));
    if (address.kind == AddressKind::wrappedLink) {
      fuzz::Require(IsWrappedLink(written));
    } else {
      fuzz::Require(address.kind == AddressKind::pageAddress);
      fuzz::Require(PageAddressProblemOf(written) == PageAddressProblem::none);
      fuzz::Require(written.find("/file/") != std::string_view::npos);
    }
    // Taken from the text as written, after the one before it.
    const std::size_t at = text.find(written, from);
    fuzz::Require(at != std::string_view::npos);
    from = at + written.size();
    fuzz::Require(seen.insert(SameAddress(address)).second);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte bounds the count, so the cut at `most` is reached too.
  const std::size_t most = data[0] % 8;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  Check(text, most);
  Check(text, kMostPickedAddresses);
  return 0;
}
