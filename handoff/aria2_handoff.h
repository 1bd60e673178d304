#pragma once
// A record made ready for aria2 over JSON-RPC, which takes no cookie file per
// download and sends its header lines, a Cookie among them, to every host a
// redirect names. A record that carries the session is therefore followed
// first, with the process's own cookie store, and aria2 gets the address the
// chain ends at, with only the cookies the store holds for that address. The
// window and the command line both hand records on through here.

#include <optional>
#include <string>
#include <vector>

#include "handoff/handoff_record.h"
#include "web/redirect_chain.h"

namespace tessaly {

enum class RedirectRefusal {
  none,
  tooManyHops,  // still redirected after kMostRedirectHops
  notHttp,      // a redirect to a scheme other than http or https
  noAnswer,     // the chain broke off: no connection, a time-out, a stop
  unclearHost,  // the chain ended at an address whose host cannot be told for sure
};

struct Aria2Ready {
  std::optional<HandoffRecord> record;  // nothing when refused
  RedirectRefusal refusal = RedirectRefusal::none;
  // For noAnswer: how the chain's last exchange ended, for the words.
  ExchangeEnd exchange = ExchangeEnd::answered;
  std::string error;  // one line in English when refused
};

// The record to hand to aria2: a record without the session as it is (it has
// no cookie to carry anywhere), one with it after its chain was followed.
Aria2Ready RecordForAria2(const HandoffRecord& record);

// The record for where the chain ended, from the one the chain started at:
// the final address with the cookies given for it, the start's Referer,
// agent and name (the name the page gave, not a storage host's). Nothing for
// an address whose host cannot be told for sure. Pure: the cookies come from
// the caller.
std::optional<HandoffRecord> RecordAtChainEnd(const HandoffRecord& start,
                                              const std::string& finalAddress,
                                              const std::vector<CookiePair>& cookies);

}  // namespace tessaly
