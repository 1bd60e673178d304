#pragma once
// Whether the download page a captcha step asked for came, and if not, why:
// one rule for the window and the command line, which each say it in their
// own words. A page that did not come has nothing a confirmation could stand
// for, so none is posted for it.

#include <optional>

#include "text/types.h"
#include "web/exchange_outcome.h"
#include "web/page_address.h"

namespace tessaly {

enum class PageArrivalKind {
  came,           // answered, with the file's hash key
  notAsked,       // the address box was blank: nothing was asked for
  notAnAddress,   // the text is no page address; nothing was fetched
  failed,         // the exchange failed (an HTTP error status among them)
  emptyAnswer,    // answered with no body at all
  noFileMarkers,  // answered, but the body holds no hash key: no file's page
};

struct PageArrival {
  PageArrivalKind kind = PageArrivalKind::came;
  PageAddressProblem problem = PageAddressProblem::none;  // for notAnAddress
  ExchangeOutcome outcome;                                // for failed
};

// From what the page exchange gave: its outcome (none when it was never
// sent), the decoded page and the hash key read from it.
PageArrival PageArrivalOf(const std::optional<ExchangeOutcome>& outcome, const Text& pageText,
                          const Text& hashKey);

// The typed address (GBK) is no page address; none for one, or for a blank
// box, which is fetched as it always was.
std::optional<PageArrival> NoAddressArrival(const Text& typedAddress);

// The page did not come: the address step has nothing to confirm.
bool PageMissing(const PageArrival& arrival);

}  // namespace tessaly
