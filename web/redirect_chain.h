#pragma once
// Where a download address really leads, asked before it is handed to a
// program that would carry the session's cookies to every host a redirect
// names (aria2 over JSON-RPC takes no cookie file per download). Each hop is
// one GET that ends once the answer's headers are in, so the file itself is
// not downloaded: a HEAD would be lighter, but many file hosts refuse it or
// answer it otherwise than the GET the downloader sends after us.

#include <string>

#include "web/exchange_outcome.h"

namespace tessaly {

// More hops than a file host's hand-on to a storage host ever takes.
constexpr int kMostRedirectHops = 10;

struct RedirectStart {
  std::string address;  // http or https; in request-line form
  std::string referer;  // sent on every hop, as the downloader would; empty: none
  std::string userAgent;
  // Each hop sends the cookies the process's store holds for that hop's
  // address, by the store's own rules, and keeps what the answer sets. False:
  // no hop sends or keeps a cookie.
  bool storeCookies = true;
  int timeoutSeconds = 30;  // for the whole chain
  int mostHops = kMostRedirectHops;
};

enum class ChainEnd {
  arrived,      // an answer that is no redirect: `address` is where it came from
  tooManyHops,  // still redirected after `mostHops` hops
  notHttp,      // a redirect to a scheme other than http or https; `address` is it
  noAnswer,     // an exchange ended without an answer; `outcome` says how
};

struct RedirectChain {
  ChainEnd end = ChainEnd::noAnswer;
  std::string address;
  int hops = 0;             // redirects followed
  ExchangeOutcome outcome;  // the last exchange's
};

// Follows the chain from `start.address`; blocks until it ends (on a worker
// when the caller is no step's thread), stops with the calling step.
RedirectChain FollowRedirectChain(const RedirectStart& start);

// Whether a redirect to this address may be followed: http or https, in any
// letter case.
bool IsFollowableRedirect(std::string_view address);

}  // namespace tessaly
