#include "workflow/page_arrival.h"

#include "text/utf8.h"

namespace tessaly {

PageArrival PageArrivalOf(const std::optional<ExchangeOutcome>& outcome, const Text& pageText,
                          const Text& hashKey) {
  if (outcome && outcome->end == ExchangeEnd::blankAddress)
    return {.kind = PageArrivalKind::notAsked};
  if (outcome && outcome->end != ExchangeEnd::answered)
    return {.kind = PageArrivalKind::failed, .outcome = *outcome};
  if (!hashKey.empty()) return {.kind = PageArrivalKind::came};
  if (pageText.empty()) return {.kind = PageArrivalKind::emptyAnswer};
  return {.kind = PageArrivalKind::noFileMarkers};
}

std::optional<PageArrival> NoAddressArrival(const Text& typedAddress) {
  const PageAddressProblem problem = PageAddressProblemOf(GbkToUtf8(typedAddress));
  if (problem == PageAddressProblem::none || problem == PageAddressProblem::empty)
    return std::nullopt;
  return PageArrival{.kind = PageArrivalKind::notAnAddress, .problem = problem};
}

bool PageMissing(const PageArrival& arrival) {
  switch (arrival.kind) {
    case PageArrivalKind::came:
    case PageArrivalKind::notAsked:
      return false;
    case PageArrivalKind::notAnAddress:
    case PageArrivalKind::failed:
    case PageArrivalKind::emptyAnswer:
    case PageArrivalKind::noFileMarkers:
      return true;
  }
  return true;
}

}  // namespace tessaly
