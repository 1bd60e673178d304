#include "workflow/retrieval_steps.h"

#include "image/captcha_image.h"
#include "text/code_pages.h"
#include "text/text_ops.h"
#include "web/thread.h"
#include "web/timed_request.h"
#include "workflow/control_names.h"
#include "workflow/download_page.h"
#include "workflow/failure_messages.h"
#include "workflow/page_arrival.h"
#include "workflow/result_page.h"

namespace tessaly {
namespace {
constexpr int kJpeg = 2;

// A step stopped while it waited (the window is closing, or a newer step
// replaced it) goes no further.
bool Stopped() { return CurrentThreadStopRequested(); }

// Why no picture came: the exchange's failure, else a missing image library.
Text MissingPictureLine(const ExchangeOutcome& outcome) {
  Text line = CaptchaFailureLine(outcome);
  // The line is empty for a stopped exchange too, so the library is named only after an answer
  // came.
  if (line.empty() && outcome.end == ExchangeEnd::answered && !ImageDecoderAvailable())
    line = ImageLibraryMissingLine();
  return line;
}
}  // namespace

void FetchCaptcha(RetrievalState& state, WindowControls& window, const Settings& settings) {
  FetchCaptchaOf(window.ReadEditText(controls::kPageAddressBox), state, window, settings);
}

void FetchCaptchaOf(const Text& pageAddress, RetrievalState& state, WindowControls& window,
                    const Settings& settings) {
  state.Set(Field::pageUrl, TrimBothEnds(pageAddress));
  // The file id comes from the address as typed, before any "http://" is added.
  state.Set(Field::fileId, ParseFileId(state.Get(Field::pageUrl)));

  state.Record(Exchange::page, std::nullopt);
  state.Record(Exchange::captcha, std::nullopt);
  state.RecordArrival(std::nullopt);
  // Text that is no address goes nowhere: fetching it would only fail later
  // with words about the network.
  if (const auto noAddress = NoAddressArrival(state.Get(Field::pageUrl))) {
    state.RecordArrival(noAddress);
    window.SetLabelCaption(controls::kInfoLabel, PageMissingLine(*noAddress));
    return;
  }
  Text pageUrl = state.Get(Field::pageUrl);
  ExchangeOutcome pageOutcome;
  const Bytes page = TimedRequest(pageUrl, {.outcome = &pageOutcome});
  state.Record(Exchange::page, pageOutcome);
  if (Stopped()) return;
  state.Set(Field::pageUrl, pageUrl);

  const Text pageText = Utf8BytesToGbk(page);
  state.Set(Field::pageText, pageText);
  const Text description = ParseDescription(pageText);
  const Text hashKey = ParseHashKey(pageText);
  const PageArrival arrival = PageArrivalOf(pageOutcome, pageText, hashKey);
  state.RecordArrival(arrival);
  const bool pageMissing = PageMissing(arrival);
  window.SetLabelCaption(controls::kInfoLabel,
                         pageMissing ? PageMissingLine(arrival) : description);
  state.Set(Field::hashKey, hashKey);

  Text captchaUrl = CaptchaUrl(settings.serviceHost, state.Get(Field::fileId));
  ExchangeOutcome captchaOutcome;
  Bytes picture;
  {
    const auto turn = state.TakeCaptchaTurn();
    if (!turn.Held() || Stopped()) return;
    picture = FetchImage(captchaUrl, {.format = kJpeg, .outcome = &captchaOutcome});
  }
  state.Record(Exchange::captcha, captchaOutcome);
  if (Stopped()) return;
  window.SetPicture(controls::kCaptchaPicture, picture);
  state.PageShown();

  // The page's own failure, already shown, says enough.
  if (!picture.empty() || pageMissing) return;
  const Text line = MissingPictureLine(captchaOutcome);
  if (!line.empty())
    window.SetLabelCaption(controls::kInfoLabel,
                           description.empty() ? line : ConcatText(description, "\r\n", line));
}

bool FetchAddresses(RetrievalState& state, WindowControls& window, const Settings& settings,
                    std::optional<std::uint64_t> captchaStepsBefore) {
  if (captchaStepsBefore && !state.WaitForCaptchaSteps(*captchaStepsBefore)) return false;
  const Text captcha = window.ReadEditText(controls::kCaptchaBox);
  // Whether it goes out and what it carries are decided together: a newer
  // captcha step can be marked at any moment between two separate reads.
  const std::optional<Text> body = state.TakeConfirmBody(captcha, captchaStepsBefore);
  if (!body) {
    // Nothing to confirm for a page that did not come: say so again rather
    // than call the code wrong.
    const std::optional<PageArrival> arrival = state.Report().arrival;
    if (arrival && PageMissing(*arrival) && !Stopped())
      window.SetLabelCaption(controls::kInfoLabel, PageMissingLine(*arrival));
    return false;
  }
  state.Set(Field::pageUrl, ConfirmUrl(settings.serviceHost));

  state.Record(Exchange::confirmation, std::nullopt);
  Text pageUrl = state.Get(Field::pageUrl);
  ExchangeOutcome outcome;
  const Bytes result =
      TimedRequest(pageUrl, {.method = 1, .body = ToBytes(*body), .outcome = &outcome});
  state.Record(Exchange::confirmation, outcome);
  if (Stopped()) return false;

  const Text pageText = Utf8BytesToGbk(result);
  state.Set(Field::pageText, pageText);
  const Text plainAddress = ParsePlainAddress(pageText);
  state.Set(Field::plainAddress, plainAddress);
  // A wrong captcha only when the service answered; a failed exchange says what failed.
  const Text failure = ExchangeFailureLine(outcome);
  if (!failure.empty()) {
    window.SetLabelCaption(controls::kInfoLabel, failure);
  } else if (IsCaptchaRejected(plainAddress)) {
    window.SetLabelCaption(controls::kInfoLabel, WrongCaptchaMessage());
  }

  const Text thunderAddress = ParseThunderAddress(pageText);
  state.Set(Field::thunderAddress, thunderAddress);
  const Text flashgetAddress = ParseFlashgetAddress(pageText);
  state.Set(Field::flashgetAddress, flashgetAddress);

  window.SetEditText(controls::kPlainBox, plainAddress);
  window.SetEditText(controls::kThunderBox, thunderAddress);
  window.SetEditText(controls::kFlashgetBox, flashgetAddress);
  return true;
}

}  // namespace tessaly
