#pragma once
// When a page of a queue has failed and how many codes it gets: decided once,
// for the window's queue and tessaly-cli's batch alike, from the values the
// two steps left in the retrieval state. Each front end words the outcome in
// its own language.

#include <optional>

#include "web/exchange_outcome.h"
#include "workflow/page_arrival.h"
#include "workflow/retrieval_state.h"

namespace tessaly {

// New captchas after a refused code: a page gets 1 + this many codes.
inline constexpr int kWrongCodeRetries = 2;

enum class PageEnd {
  going,           // the step did its part: the page goes on
  resolved,        // the service gave the addresses
  pageFailed,      // the download page did not come
  noHashKey,       // a page came, but no file's download page
  noCaptcha,       // no captcha picture came
  codeRefused,     // the service refused the code (another try may follow)
  confirmFailed,   // the confirmation's exchange failed
};

struct PageVerdict {
  PageEnd end = PageEnd::going;
  // The exchange that failed, for its words; none when no exchange failed
  // (a page without a hash key, a refused code) or none came back at all.
  std::optional<ExchangeOutcome> failed;
  // After the captcha step: whether and how the download page came, which
  // each front end words for a page that did not.
  PageArrival arrival;
};

// After the captcha step: whether the page can take a code, by the rule of
// whether a download page came. `pictureCame`: the step showed a captcha
// picture.
PageVerdict JudgeCaptchaStep(const RetrievalState& state, bool pictureCame);

// After the address step.
PageVerdict JudgeAddressStep(const RetrievalState& state);

// The codes one page gets. A refused code uses one; a new captcha the user
// asked for does not.
class CodeTries {
 public:
  explicit CodeTries(int retries = kWrongCodeRetries) : allowed_(1 + (retries < 0 ? 0 : retries)) {}
  int Allowed() const { return allowed_; }
  int Used() const { return used_; }
  // Counts a refused code; true when another may be tried.
  bool RefusedOneMore() { return ++used_ < allowed_; }

 private:
  int allowed_;
  int used_ = 0;
};

// True for an ending after which the page is done with (resolved or failed).
bool Ends(PageEnd end);

}  // namespace tessaly
