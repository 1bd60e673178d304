#pragma once
// An address that comes from outside the window: `tessaly ADDRESS`, a second
// start handing over through the one-window channel, a drop on the window, or
// a link pasted into the page address box. A page address starts the captcha
// step as a click would; a Thunder, FlashGet or QQ link fills the three
// address boxes with what it carries, without any exchange.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "text/types.h"
#include "workflow/retrieval_state.h"
#include "workflow/window_controls.h"

namespace tessaly {

struct IntakeHooks {
  // What a click on the get-captcha button does.
  std::function<void()> getCaptcha;
  // Stops the steps under way, so none of them fills the boxes after a link did.
  std::function<void()> stopSteps;
};

class AddressIntake {
 public:
  AddressIntake(std::shared_ptr<RetrievalState> state, std::shared_ptr<WindowControls> window,
                IntakeHooks hooks);

  // UTF-8, blanks around it allowed; on the window's thread. When the address
  // is refused, the line the window shows says why and is returned too (the
  // one-window channel tells the start that handed it over).
  std::optional<Text> Take(std::string_view address);

  // For the get-captcha button: when the page address box holds a link, takes
  // it and answers true (no page is fetched). Otherwise answers false, and the
  // boxes belong to the page retrieval that follows.
  bool TakeLinkInPageBox();

  // Whether the address boxes were filled from a link rather than by a page
  // retrieval: their hand-off then carries no cookie and no Referer.
  bool BoxesFromLink() const { return boxesFromLink_; }

 private:
  std::optional<Text> TakeLink(std::string_view link);

  std::shared_ptr<RetrievalState> state_;
  std::shared_ptr<WindowControls> window_;
  IntakeHooks hooks_;
  bool boxesFromLink_ = false;
};

}  // namespace tessaly
