/*
 * Turns the typed outcomes of aria2 calls and of the hand-off's redirect check into one line of
 * translated text each. Every function here depends on its arguments and the translation lookup
 * alone and keeps no state. The two switches work alike: a case with words of its own returns
 * them, and a case that breaks goes on to the more general words further down.
 */
#include "cli/aria2_words.h"

#include "translation/translation.h"

namespace tessaly::cli {

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new failure without words. The line after the switch still answers for such a value.
std::string Aria2FailureWords(const Aria2Reason& why) {
  const std::string& at = why.shownAddress;
  switch (why.failure) {
    case Aria2Failure::none:
      return {};
    case Aria2Failure::notUtf8:
      return Tr("the download holds bytes that aria2 cannot be given (not UTF-8)");
    case Aria2Failure::notAGid:
      return Tr("not an aria2 download id");
    case Aria2Failure::timedOut:
      // The values stand in the order of the %s marks, address first: with timeoutSeconds at 10
      // the line ends in "within 10 s".
      return Filled(Tr("aria2 at %s did not answer within %s s"),
                    {at, std::to_string(why.timeoutSeconds)});
    case Aria2Failure::stopped:
      return Tr("the request to aria2 was stopped");
    case Aria2Failure::certificateRejected:
      return Filled(Tr("aria2 at %s failed the TLS certificate check"), {at});
    case Aria2Failure::unreachable:
      return Filled(Tr("cannot reach aria2 at %s (is aria2c running with --enable-rpc?)"), {at});
    case Aria2Failure::refusedSecret:
      return Filled(Tr("aria2 at %s refused the secret (Unauthorized)"), {at});
    // An error that came without words still gives a whole line, "aria2: error".
    case Aria2Failure::aria2Error:
      // aria2's words are its own, in its own language.
      return "aria2: " + (why.aria2Words.empty() ? std::string("error") : why.aria2Words);
    case Aria2Failure::httpError:
      return Filled(Tr("aria2 at %s answered HTTP %s"), {at, std::to_string(why.httpStatus)});
    case Aria2Failure::notJsonRpc:
      return Filled(Tr("aria2 at %s gave an answer that is not JSON-RPC"), {at});
    case Aria2Failure::unexpected:
      break;
    case Aria2Failure::notMade:
      return Tr("the request to aria2 could not be made");
  }
  return Tr("aria2 gave an unexpected answer");
}

std::string RedirectRefusalWords(const Aria2Ready& ready) {
  switch (ready.refusal) {
    case RedirectRefusal::none:
      return {};
    case RedirectRefusal::tooManyHops:
      return Filled(Tr("the download address redirects more than %s times"),
                    {std::to_string(kMostRedirectHops)});
    case RedirectRefusal::notHttp:
      return Tr("the download address redirects to an address that is not http or https");
    case RedirectRefusal::unclearHost:
      return Tr("the download address redirects to an address whose host cannot be told for sure");
    // The one refusal that needs the second switch: no answer came, and how the exchange ended
    // tells why. For the other refusals ready.exchange is not looked at.
    case RedirectRefusal::noAnswer:
      break;
  }
  switch (ready.exchange) {
    case ExchangeEnd::timedOut:
      return Tr("the download address did not answer in time");
    case ExchangeEnd::couldNotConnect:
      return Tr("the download address cannot be reached");
    case ExchangeEnd::certificateRejected:
      return Tr("the download address's certificate did not pass the check");
    case ExchangeEnd::stopped:
      return Tr("stopped while asking where the download address leads");
    default:
      return Tr("the download address gave no answer");
  }
}

// One cookie has a sentence of its own because the other is in the plural; a count of 3 gives "3
// cookies with bytes outside ASCII...".
std::string CookiesLeftOutWords(std::size_t count) {
  if (count == 0) return {};
  if (count == 1) return Tr("1 cookie with bytes outside ASCII was left out of the Cookie line");
  return Filled(Tr("%s cookies with bytes outside ASCII were left out of the Cookie line"),
                {std::to_string(count)});
}

}  // namespace tessaly::cli
