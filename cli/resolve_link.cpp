#include "cli/resolve_link.h"

#include "handoff/wrapped_link.h"

namespace tessaly::cli {
namespace {

// "decoded from a Thunder link", "a magnet link decoded from a Thunder link
// around a FlashGet link" for nested ones.
std::string DecodedFrom(const DecodedLink& link) {
  std::string words = "decoded from a " + WrapperName(link.wrappers.front()) + " link";
  for (std::size_t i = 1; i < link.wrappers.size(); ++i)
    words += " around a " + WrapperName(link.wrappers[i]) + " link";
  switch (link.kind) {
    case LinkKind::fileAddress:
      break;
    case LinkKind::magnet:
      return "a magnet link (BitTorrent) " + words;
    case LinkKind::ed2k:
      return "an ed2k link (eDonkey) " + words;
  }
  return words;
}

}  // namespace

AddressResult ResolveLink(const std::string& link) {
  AddressResult result;
  result.pageAddress = link;
  result.fromLink = true;
  const LinkDecoding decoding = DecodeWrappedLink(link);
  if (!decoding.link) {
    result.status = AddressStatus::badLink;
    result.error = RefusalWords(decoding.refusal);
    return result;
  }
  const DecodedLink& decoded = *decoding.link;
  // ASCII throughout, so the fields hold the same bytes whichever code page reads them.
  result.description = Text(DecodedFrom(decoded));
  LinkAddresses addresses = AddressesOf(decoded);
  result.fields[static_cast<std::size_t>(Field::plainAddress)] = Text(std::move(addresses.plain));
  result.fields[static_cast<std::size_t>(Field::thunderAddress)] =
      Text(std::move(addresses.thunder));
  result.fields[static_cast<std::size_t>(Field::flashgetAddress)] =
      Text(std::move(addresses.flashget));
  result.status = AddressStatus::resolved;
  return result;
}

}  // namespace tessaly::cli
