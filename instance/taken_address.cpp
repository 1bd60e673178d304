/*
 * Trims the text, then looks for a link scheme before trying the page address rule, so a scheme
 * match decides first.
 */
#include "instance/taken_address.h"

#include "handoff/link_schemes.h"

namespace tessaly {

AddressKind KindOfAddress(std::string_view text) {
  const std::string_view address = WithoutBlanksAround(text);
  if (LinkSchemeOf(address) != nullptr) return AddressKind::wrappedLink;
  if (PageAddressProblemOf(address) == PageAddressProblem::none) return AddressKind::pageAddress;
  return AddressKind::other;
}

}  // namespace tessaly
