#pragma once
// What the address boxes' menus offer beyond their edit entries: a resolved
// file handed to the shell or to aria2. Kept apart from WindowEvents, which
// holds exactly the window's own events.

#include <string_view>

#include "handoff/shell_commands.h"

namespace tessaly {

class HandoffEvents {
 public:
  virtual ~HandoffEvents() = default;
  // Whether the box holds an address that can be handed on; the menu's
  // entries are disabled otherwise.
  virtual bool CanHandOff(std::string_view box) = 0;
  virtual void OnCopyCommand(std::string_view box, ShellProgram program) = 0;
  virtual void OnSendToAria2(std::string_view box) = 0;
};

}  // namespace tessaly
