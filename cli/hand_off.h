#pragma once
// A resolved file handed on: the shell command that fetches it (--print) or
// a download in the aria2 daemon (--aria2). Both start from the plain
// address's record, with the cookies the process's store holds for it.

#include <optional>

#include "cli/address_result.h"
#include "cli/options.h"
#include "handoff/aria2_client.h"

namespace tessaly::cli {

struct HandOffTarget {
  std::optional<ShellProgram> print;
  const Aria2Client* aria2 = nullptr;  // none: no daemon is asked
  bool Any() const { return print.has_value() || aria2 != nullptr; }
};

// Fills the result's command, gid and file name; a hand-off that fails turns
// a resolved result into handoffFailed with the reason. Results that were not
// resolved stay as they are. May run on several threads at once.
void HandOff(AddressResult& result, const HandOffTarget& target);

}  // namespace tessaly::cli
