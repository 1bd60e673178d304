#include "ui/address_intake.h"

#include "handoff/wrapped_link.h"
#include "instance/taken_address.h"
#include "text/code_pages.h"
#include "ui/link_words.h"
#include "workflow/control_names.h"

namespace tessaly {

AddressIntake::AddressIntake(std::shared_ptr<RetrievalState> state,
                             std::shared_ptr<WindowControls> window, IntakeHooks hooks)
    : state_(std::move(state)), window_(std::move(window)), hooks_(std::move(hooks)) {}

std::optional<Text> AddressIntake::Take(std::string_view address) {
  const std::string_view trimmed = WithoutBlanksAround(address);
  switch (KindOfAddress(trimmed)) {
    case AddressKind::wrappedLink:
      return TakeLink(trimmed);
    case AddressKind::pageAddress:
      window_->SetEditText(controls::kPageAddressBox, Utf8BytesToGbk(Bytes(trimmed)));
      hooks_.getCaptcha();
      return std::nullopt;
    case AddressKind::other: {
      // Nothing is cleared: what the window shows stays usable.
      Text refusal = RefusedAddressLine(PageAddressProblemOf(trimmed));
      window_->SetLabelCaption(controls::kInfoLabel, refusal);
      return refusal;
    }
  }
  return std::nullopt;
}

bool AddressIntake::TakeLinkInPageBox() {
  // The box's text is GBK; a link is ASCII, so its bytes are the link's.
  const Text typed = window_->ReadEditText(controls::kPageAddressBox);
  if (KindOfAddress(typed.view()) != AddressKind::wrappedLink) {
    boxesFromLink_ = false;
    return false;
  }
  TakeLink(WithoutBlanksAround(typed.view()));
  return true;
}

std::optional<Text> AddressIntake::TakeLink(std::string_view link) {
  hooks_.stopSteps();
  // One rule for every way a link comes (the command line, a second start, a
  // drop, the page address box): it replaces the retrieval under way. The
  // page address box shows the link, and the captcha of the old page, its
  // picture and a code typed for it go, with the step that would post it.
  window_->SetEditText(controls::kPageAddressBox, Utf8BytesToGbk(Bytes(link)));
  window_->SetEditText(controls::kCaptchaBox, {});
  window_->SetPicture(controls::kCaptchaPicture, {});
  window_->SetButtonDisabled(controls::kGetAddressButton, true);
  window_->SetButtonDisabled(controls::kGetCaptchaButton, false);
  const LinkDecoding decoding = DecodeWrappedLink(link);
  Text plain;
  Text thunder;
  Text flashget;
  if (decoding.link) {
    // The request-line form is ASCII: the box shows it, and a hand-off sends
    // it, byte for byte as the tool would.
    LinkAddresses addresses = AddressesOf(*decoding.link);
    plain = Text(std::move(addresses.plain));
    thunder = Text(std::move(addresses.thunder));
    flashget = Text(std::move(addresses.flashget));
  }
  // Kept in the state too: a double click copies the stored address.
  state_->Set(Field::plainAddress, plain);
  state_->Set(Field::thunderAddress, thunder);
  state_->Set(Field::flashgetAddress, flashget);
  window_->SetEditText(controls::kPlainBox, plain);
  window_->SetEditText(controls::kThunderBox, thunder);
  window_->SetEditText(controls::kFlashgetBox, flashget);
  boxesFromLink_ = true;
  if (!decoding.link) {
    Text refusal = RefusedLinkLine(decoding.refusal);
    window_->SetLabelCaption(controls::kInfoLabel, refusal);
    return refusal;
  }
  window_->SetLabelCaption(controls::kInfoLabel, DecodedLinkLine(*decoding.link));
  return std::nullopt;
}

}  // namespace tessaly
