#pragma once
// What the address boxes' menus offer beyond their edit entries: a resolved
// file handed to the shell or to aria2. Kept apart from WindowEvents, which
// holds exactly the window's own events.

#include <string>
#include <string_view>

#include "handoff/shell_commands.h"

namespace tessaly {

struct HandoffOffer {
  bool commands = false;  // the curl, wget and aria2c command lines
  bool aria2 = false;     // the download sent to aria2
  std::string whyNot;     // UTF-8; empty when nothing needs saying
};

class HandoffEvents {
 public:
  virtual ~HandoffEvents() = default;
  // What the box's address can be handed to; the menu's other entries are
  // disabled, with the reason as their tooltip.
  virtual HandoffOffer OfferFor(std::string_view box) = 0;
  virtual void OnCopyCommand(std::string_view box, ShellProgram program) = 0;
  virtual void OnSendToAria2(std::string_view box) = 0;
};

}  // namespace tessaly
