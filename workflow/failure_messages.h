#pragma once
// The one line a step shows when an exchange failed, so the user is never
// told to retype a captcha while the network is down.

#include "text/types.h"
#include "web/exchange_outcome.h"
#include "web/page_address.h"
#include "workflow/page_arrival.h"

namespace tessaly {

// What failed, in one line; the time-out message for a time-out; empty for
// an exchange that was answered, stopped or had no address to go to.
Text ExchangeFailureLine(const ExchangeOutcome& outcome);
// The captcha picture's exchange failed: the same line, saying what it was for.
Text CaptchaFailureLine(const ExchangeOutcome& outcome);
// The download page did not come (PageMissing): why, on the first line, and
// how to go on, on the second.
Text PageMissingLine(const PageArrival& arrival);
// Why a text is no page address, in a few words; empty for none. Another
// scheme is said by whoever also takes links.
Text PageAddressProblemWords(PageAddressProblem problem);

// The image library could not be loaded, so no captcha can be shown.
const Text& ImageLibraryMissingLine();

}  // namespace tessaly
