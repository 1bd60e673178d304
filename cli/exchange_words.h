#pragma once
// The command line says in plain English words how an exchange with the
// service ended, from the outcome the steps recorded.

#include <optional>
#include <string>

#include "web/exchange_outcome.h"

namespace tessaly::cli {

// What failed, in words; none for an exchange that was answered.
std::optional<std::string> OutcomeWords(const ExchangeOutcome& outcome);

// The image library could not be loaded, so no captcha can be shown.
std::string ImageLibraryMissingWords();

}  // namespace tessaly::cli
