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
  PageVerdict verdict;
  verdict.arrival = report.arrival.value_or(
      PageArrivalOf(report.page, state.Get(Field::pageText), state.Get(Field::hashKey)));
  if (PageMissing(verdict.arrival)) {
    verdict.end = verdict.arrival.kind == PageArrivalKind::noFileMarkers ? PageEnd::noHashKey
                                                                         : PageEnd::pageFailed;
    if (verdict.arrival.kind == PageArrivalKind::failed) verdict.failed = verdict.arrival.outcome;
    return verdict;
  }
  if (!pictureCame) {
    verdict.end = PageEnd::noCaptcha;
    if (Failed(report.captcha)) verdict.failed = report.captcha;
  }
  return verdict;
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
