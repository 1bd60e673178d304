#include "queue/page_verdict.h"

#include "workflow/result_page.h"

namespace tessaly {
namespace {

bool Failed(const std::optional<ExchangeOutcome>& outcome) {
  return outcome && outcome->end != ExchangeEnd::answered;
}

}  // namespace

PageVerdict JudgeCaptchaStep(const RetrievalState& state, bool pictureCame) {
  const StepReport report = state.Report();
  if (state.Get(Field::hashKey).empty()) {
    if (Failed(report.page)) return {PageEnd::pageFailed, report.page};
    // Nothing at all came back (an empty answer): the page did not come.
    if (state.Get(Field::pageText).empty()) return {PageEnd::pageFailed, std::nullopt};
    return {PageEnd::noHashKey, std::nullopt};
  }
  if (!pictureCame)
    return {PageEnd::noCaptcha, Failed(report.captcha) ? report.captcha : std::nullopt};
  return {PageEnd::going, std::nullopt};
}

PageVerdict JudgeAddressStep(const RetrievalState& state) {
  const std::optional<ExchangeOutcome> confirmation = state.Report().confirmation;
  // No outcome: the exchange never went out (the step was overtaken).
  if (!confirmation) return {PageEnd::confirmFailed, ExchangeOutcome{ExchangeEnd::stopped, 0}};
  if (Failed(confirmation)) return {PageEnd::confirmFailed, confirmation};
  if (IsCaptchaRejected(state.Get(Field::plainAddress))) return {PageEnd::codeRefused, std::nullopt};
  return {PageEnd::resolved, std::nullopt};
}

bool Ends(PageEnd end) { return end != PageEnd::going && end != PageEnd::codeRefused; }

}  // namespace tessaly
