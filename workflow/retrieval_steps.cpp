#include "workflow/retrieval_steps.h"

#include "image/captcha_image.h"
#include "text/code_pages.h"
#include "text/text_ops.h"
#include "web/thread.h"
#include "web/timed_request.h"
#include "workflow/control_names.h"
#include "workflow/download_page.h"
#include "workflow/result_page.h"

namespace tessaly {
namespace {
constexpr int kJpeg = 2;

// A step stopped while it waited (the window is closing) goes no further.
bool Stopped() { return CurrentThreadStopRequested(); }
}  // namespace

void FetchCaptcha(RetrievalState& state, WindowControls& window) {
  state.Set(Field::pageUrl, TrimBothEnds(window.ReadEditText(controls::kPageAddressBox)));
  // The file id comes from the address as typed, before any "http://" is added.
  state.Set(Field::fileId, ParseFileId(state.Get(Field::pageUrl)));

  Text pageUrl = state.Get(Field::pageUrl);
  const Bytes page = TimedRequest(pageUrl);
  if (Stopped()) return;
  state.Set(Field::pageUrl, pageUrl);

  const Text pageText = Utf8BytesToGbk(page);
  state.Set(Field::pageText, pageText);
  window.SetLabelCaption(controls::kInfoLabel, ParseDescription(pageText));
  state.Set(Field::hashKey, ParseHashKey(pageText));

  Text captchaUrl = CaptchaUrl(state.Get(Field::fileId));
  const Bytes picture = FetchImage(captchaUrl, {.format = kJpeg});
  if (Stopped()) return;
  window.SetPicture(controls::kCaptchaPicture, picture);
}

void FetchAddresses(RetrievalState& state, WindowControls& window) {
  state.Set(Field::pageUrl, ConfirmUrl());
  const Text captcha = window.ReadEditText(controls::kCaptchaBox);
  state.Set(Field::confirmBody,
            BuildConfirmBody(state.Get(Field::fileId), state.Get(Field::hashKey), captcha));

  Text pageUrl = state.Get(Field::pageUrl);
  const Bytes result =
      TimedRequest(pageUrl, {.method = 1, .body = ToBytes(state.Get(Field::confirmBody))});
  if (Stopped()) return;

  const Text pageText = Utf8BytesToGbk(result);
  state.Set(Field::pageText, pageText);
  const Text plainAddress = ParsePlainAddress(pageText);
  state.Set(Field::plainAddress, plainAddress);
  if (IsCaptchaRejected(plainAddress))
    window.SetLabelCaption(controls::kInfoLabel, WrongCaptchaMessage());

  const Text thunderAddress = ParseThunderAddress(pageText);
  state.Set(Field::thunderAddress, thunderAddress);
  const Text flashgetAddress = ParseFlashgetAddress(pageText);
  state.Set(Field::flashgetAddress, flashgetAddress);

  window.SetEditText(controls::kPlainBox, plainAddress);
  window.SetEditText(controls::kThunderBox, thunderAddress);
  window.SetEditText(controls::kFlashgetBox, flashgetAddress);
}

}  // namespace tessaly
