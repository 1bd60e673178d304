#include "cli/hand_off.h"

#include "handoff/aria2_handoff.h"
#include "handoff/handoff_from_store.h"
#include "handoff/shell_commands.h"
#include "translation/translation.h"

namespace tessaly::cli {

void HandOff(AddressResult& result, const HandOffTarget& target) {
  if (!result.Succeeded() || !target.Any()) return;
  const std::optional<HandoffRecord> record = HandoffRecordFor(
      AddressBox::plain, result.Get(Field::plainAddress),
      result.fromLink ? AddressSource::link : AddressSource::retrieval, result.downloadPage);
  if (!record) {
    result.status = AddressStatus::handoffFailed;
    result.error = Filled(Tr("the plain address: %s"),
                          {HandoffRefusalLine(AddressBox::plain, result.Get(Field::plainAddress))});
    return;
  }
  result.fileName = record->fileName;
  // Said once, on standard error, whichever way the record goes on.
  if (!record->note.empty()) result.notes.push_back(record->note);
  if (target.print) result.command = CommandFor(*target.print, *record);
  if (target.aria2 != nullptr) {
    const Aria2Ready ready = RecordForAria2(*record);
    if (!ready.record) {
      result.status = AddressStatus::handoffFailed;
      result.error = Filled(Tr("not handed to aria2: %s"), {ready.error});
      return;
    }
    const Aria2Answer<std::string> added = target.aria2->AddUri(*ready.record);
    if (!added.ok()) {
      result.status = AddressStatus::handoffFailed;
      result.error = Filled(Tr("not handed to aria2: %s"), {added.error});
      return;
    }
    result.gid = *added.value;
  }
}

}  // namespace tessaly::cli
