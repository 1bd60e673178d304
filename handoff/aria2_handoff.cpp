#include "handoff/aria2_handoff.h"

#include "handoff/handoff_from_store.h"
#include "web/address_encoding.h"
#include "web/address_split.h"

namespace tessaly {
namespace {

std::string ChainWords(const RedirectChain& chain) {
  switch (chain.end) {
    case ChainEnd::arrived:
      return {};
    case ChainEnd::tooManyHops:
      return "the download address redirects more than " + std::to_string(kMostRedirectHops) +
             " times";
    case ChainEnd::notHttp:
      return "the download address redirects to an address that is not http or https";
    case ChainEnd::noAnswer:
      break;
  }
  switch (chain.outcome.end) {
    case ExchangeEnd::timedOut:
      return "the download address did not answer in time";
    case ExchangeEnd::couldNotConnect:
      return "the download address cannot be reached";
    case ExchangeEnd::certificateRejected:
      return "the download address's certificate did not pass the check";
    case ExchangeEnd::stopped:
      return "stopped while asking where the download address leads";
    default:
      return "the download address gave no answer";
  }
}

}  // namespace

std::optional<HandoffRecord> RecordAtChainEnd(const HandoffRecord& start,
                                              const std::string& finalAddress,
                                              const std::vector<CookiePair>& cookies) {
  if (!HasHttpScheme(finalAddress)) return std::nullopt;
  std::optional<HandoffRecord> record = BuildHandoffRecord(
      AddressBox::plain, Text(EncodeForRequestLine(finalAddress)), Text(start.referer), cookies);
  if (!record) return std::nullopt;
  record->fileName = start.fileName;
  record->userAgent = start.userAgent;
  record->withSession = start.withSession;
  return record;
}

Aria2Ready RecordForAria2(const HandoffRecord& record) {
  Aria2Ready ready;
  if (!record.withSession) {
    ready.record = record;
    return ready;
  }
  const RedirectChain chain =
      FollowRedirectChain({record.address, record.referer, record.userAgent, true});
  if (chain.end != ChainEnd::arrived) {
    ready.refusal = chain.end == ChainEnd::tooManyHops ? RedirectRefusal::tooManyHops
                    : chain.end == ChainEnd::notHttp   ? RedirectRefusal::notHttp
                                                       : RedirectRefusal::noAnswer;
    if (ready.refusal == RedirectRefusal::noAnswer) ready.exchange = chain.outcome.end;
    ready.error = ChainWords(chain);
    return ready;
  }
  ready.record = RecordAtChainEnd(record, chain.address, StoreCookiesFor(Text(chain.address)));
  if (!ready.record) {
    ready.refusal = RedirectRefusal::unclearHost;
    ready.error = "the download address redirects to an address whose host cannot be told for sure";
  }
  return ready;
}

}  // namespace tessaly
