#include "cli/exchange_words.h"

#include "translation/translation.h"

namespace tessaly::cli {

std::optional<std::string> OutcomeWords(const ExchangeOutcome& outcome) {
  switch (outcome.end) {
    case ExchangeEnd::answered:
      return std::nullopt;
    case ExchangeEnd::httpError:
      return Filled(Tr("the service answered with HTTP status %s"), {std::to_string(outcome.status)});
    case ExchangeEnd::timedOut:
      return Tr("the service did not answer in time");
    case ExchangeEnd::couldNotConnect:
      return Tr("cannot connect to the service");
    case ExchangeEnd::cutOff:
      return Tr("the service's answer was cut off");
    case ExchangeEnd::tooLarge:
      return Tr("the service's answer was too large and was dropped");
    case ExchangeEnd::stopped:
      return Tr("the exchange was stopped");
    case ExchangeEnd::noLibrary:
      return Tr("libcurl (libcurl.so.4) cannot be loaded");
    case ExchangeEnd::blankAddress:
      return Tr("there was no address to send to");
    case ExchangeEnd::certificateRejected:
      return Tr("the service's TLS certificate was rejected");
    case ExchangeEnd::failed:
      break;
  }
  return Tr("the request failed without an answer");
}

std::string ImageLibraryMissingWords() {
  return Tr("libgd (libgd.so.3) cannot be loaded, so no captcha can be shown");
}

}  // namespace tessaly::cli
