#pragma once
// The one line a step shows when an exchange failed, so the user is never
// told to retype a captcha while the network is down.

#include "text/types.h"
#include "web/exchange_outcome.h"

namespace tessaly {

// What failed, in one line; the time-out message for a time-out; empty for
// an exchange that was answered, stopped or had no address to go to.
Text ExchangeFailureLine(const ExchangeOutcome& outcome);
// The captcha picture's exchange failed: the same line, saying what it was for.
Text CaptchaFailureLine(const ExchangeOutcome& outcome);
// The image library could not be loaded, so no captcha can be shown.
const Text& ImageLibraryMissingLine();

}  // namespace tessaly
