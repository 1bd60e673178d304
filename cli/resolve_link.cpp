#include "cli/resolve_link.h"

#include "handoff/wrapped_link.h"

namespace tessaly::cli {
namespace {

// "a Thunder link", or "a Thunder link around a FlashGet link" for nested ones.
std::string DecodedFrom(const std::vector<LinkWrapper>& wrappers) {
  std::string words = "decoded from a " + WrapperName(wrappers.front()) + " link";
  for (std::size_t i = 1; i < wrappers.size(); ++i)
    words += " around a " + WrapperName(wrappers[i]) + " link";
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
  result.description = Text(DecodedFrom(decoded.wrappers));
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
