#include "cli/exchange_words.h"

namespace tessaly::cli {

std::optional<std::string> OutcomeWords(const ExchangeOutcome& outcome) {
  switch (outcome.end) {
    case ExchangeEnd::answered:
      return std::nullopt;
    case ExchangeEnd::httpError:
      return "the service answered with HTTP status " + std::to_string(outcome.status);
    case ExchangeEnd::timedOut:
      return "the service did not answer in time";
    case ExchangeEnd::couldNotConnect:
      return "cannot connect to the service";
    case ExchangeEnd::cutOff:
      return "the service's answer was cut off";
    case ExchangeEnd::tooLarge:
      return "the service's answer was too large and was dropped";
    case ExchangeEnd::stopped:
      return "the exchange was stopped";
    case ExchangeEnd::noLibrary:
      return "libcurl (libcurl.so.4) cannot be loaded";
    case ExchangeEnd::blankAddress:
      return "there was no address to send to";
    case ExchangeEnd::certificateRejected:
      return "the service's TLS certificate was rejected";
    case ExchangeEnd::failed:
      break;
  }
  return "the request failed without an answer";
}

std::string ImageLibraryMissingWords() {
  return "libgd (libgd.so.3) cannot be loaded, so no captcha can be shown";
}

}  // namespace tessaly::cli
