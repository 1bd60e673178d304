#include "cli/hand_off.h"

#include "handoff/handoff_from_store.h"
#include "handoff/shell_commands.h"

namespace tessaly::cli {
namespace {

std::string CommandFor(ShellProgram program, const HandoffRecord& record) {
  switch (program) {
    case ShellProgram::curl:
      return CurlCommand(record);
    case ShellProgram::wget:
      return WgetCommand(record);
    case ShellProgram::aria2c:
      return Aria2cCommand(record);
    case ShellProgram::none:
      break;
  }
  return {};
}

}  // namespace

void HandOff(AddressResult& result, const HandOffTarget& target) {
  if (!result.Succeeded() || !target.Any()) return;
  const std::optional<HandoffRecord> record = HandoffFromStore(
      AddressBox::plain, result.Get(Field::plainAddress), result.downloadPage);
  if (!record) {
    result.status = AddressStatus::handoffFailed;
    result.error = "the plain address is no HTTP address that a download program could fetch";
    return;
  }
  result.fileName = record->fileName;
  if (target.print != ShellProgram::none) result.command = CommandFor(target.print, *record);
  if (target.aria2 != nullptr) {
    const Aria2Answer<std::string> added = target.aria2->AddUri(*record);
    if (!added.ok()) {
      result.status = AddressStatus::handoffFailed;
      result.error = "not handed to aria2: " + added.error;
      return;
    }
    result.gid = *added.value;
  }
}

}  // namespace tessaly::cli
