#include "cli/resolve_link.h"

#include "cli/link_words.h"
#include "cli/terminal_text.h"
#include "handoff/wrapped_link.h"

namespace tessaly::cli {

AddressResult ResolveLink(const std::string& link) {
  AddressResult result;
  result.pageAddress = link;
  result.fromLink = true;
  const LinkDecoding decoding = DecodeWrappedLink(link);
  if (!decoding.link) {
    result.status = AddressStatus::badLink;
    result.error = LinkRefusalWords(decoding.refusal);
    return result;
  }
  const DecodedLink& decoded = *decoding.link;
  // The words are the user's language; the steps' Text is GBK.
  result.description = Utf8ToGbk(DecodedLinkWords(decoded)).value_or(Text());
  // ASCII throughout, so the fields hold the same bytes whichever code page reads them.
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
