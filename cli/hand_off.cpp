#include "cli/hand_off.h"

#include "handoff/handoff_from_store.h"
#include "handoff/shell_commands.h"

namespace tessaly::cli {

void HandOff(AddressResult& result, const HandOffTarget& target) {
  if (!result.Succeeded() || !target.Any()) return;
  const std::optional<HandoffRecord> record =
      result.fromLink
          ? BuildHandoffRecord(AddressBox::plain, result.Get(Field::plainAddress), Text(), {})
          : HandoffFromStore(AddressBox::plain, result.Get(Field::plainAddress),
                             result.downloadPage);
  if (!record) {
    result.status = AddressStatus::handoffFailed;
    result.error = "the plain address is no address that a download program could fetch";
    return;
  }
  result.fileName = record->fileName;
  // Said once, on standard error, whichever way the record goes on.
  if (!record->note.empty()) result.notes.push_back(record->note);
  if (target.print) result.command = CommandFor(*target.print, *record);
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
