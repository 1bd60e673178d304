#include "cli/hand_off.h"

#include "cli/aria2_words.h"
#include "handoff/aria2_handoff.h"
#include "handoff/handoff_from_store.h"
#include "handoff/shell_commands.h"
#include "translation/translation.h"

namespace tessaly::cli {

namespace {

const char* ProgramName(ShellProgram program) {
  switch (program) {
    case ShellProgram::curl:
      return "curl";
    case ShellProgram::wget:
      return "wget";
    case ShellProgram::aria2c:
      return "aria2c";
  }
  return "";
}

// Why no command is printed for a link that no shell program here fetches.
std::string NoCommandFor(LinkKind kind, ShellProgram program) {
  const std::string name = ProgramName(program);
  if (kind == LinkKind::magnet)
    return Filled(Tr("no %s command for a magnet link: hand it to aria2 (--aria2), which "
                     "starts a BitTorrent download"),
                  {name});
  return Filled(Tr("no %s command for an ed2k link: it is fetched from the eDonkey network, "
                   "by a program such as aMule"),
                {name});
}

// Why an address cannot be handed to a downloader, in the user's language.
std::string RefusalWords(const HandoffRefusal& refusal) {
  if (!refusal.host) return Tr("the address is no address that a download program could fetch");
  switch (*refusal.host) {
    case AsciiHostProblem::noIdnaForm:
      return Tr("the address's host name has no ASCII (IDNA) form that a download program could "
                "contact");
    case AsciiHostProblem::noLibrary:
      return Tr("the address's host name is not ASCII, and libidn2, which converts it, cannot be "
                "loaded");
    case AsciiHostProblem::unsplittable:
      return Tr("the address's host cannot be told for sure");
  }
  return {};
}

void Fail(AddressResult& result, std::string error) {
  result.status = AddressStatus::handoffFailed;
  result.error = std::move(error);
}

// A magnet link goes to aria2 as it is; an ed2k link goes nowhere.
void HandOffPeerLink(AddressResult& result, LinkKind kind, const HandOffTarget& target) {
  if (target.print) return Fail(result, NoCommandFor(kind, *target.print));
  if (kind == LinkKind::ed2k)
    return Fail(result, Filled(Tr("not handed to aria2: %s"),
                               {Tr("aria2 does not fetch ed2k links (the eDonkey network); "
                                   "open it in a program such as aMule")}));
  const std::optional<HandoffRecord> record =
      MagnetRecordFor(AddressBox::plain, result.Get(Field::plainAddress));
  if (!record)
    return Fail(result,
                Filled(Tr("not handed to aria2: %s"), {Tr("the magnet link cannot be read")}));
  // The name its "dn" gives, for --wait to say; aria2 names the files itself.
  result.fileName = ReadableFileName(result.Get(Field::plainAddress));
  const Aria2Answer<std::string> added = target.aria2->AddUri(*record);
  if (!added.ok())
    return Fail(result, Filled(Tr("not handed to aria2: %s"), {Aria2FailureWords(added)}));
  result.gid = *added.value;
}

}  // namespace

void HandOff(AddressResult& result, const HandOffTarget& target) {
  if (!result.Succeeded() || !target.Any()) return;
  const LinkKind kind = BoxLinkKind(AddressBox::plain, result.Get(Field::plainAddress));
  if (kind != LinkKind::fileAddress) return HandOffPeerLink(result, kind, target);
  const std::optional<HandoffRecord> record = HandoffRecordFor(
      AddressBox::plain, result.Get(Field::plainAddress),
      result.fromLink ? AddressSource::link : AddressSource::retrieval, result.downloadPage);
  if (!record)
    return Fail(result,
                Filled(Tr("the plain address: %s"),
                       {RefusalWords(HandoffRefusalOf(AddressBox::plain,
                                                      result.Get(Field::plainAddress)))}));
  result.fileName = record->fileName;
  // Said once, on standard error, whichever way the record goes on.
  if (record->nonAsciiCookiesLeftOut > 0)
    result.notes.push_back(CookiesLeftOutWords(record->nonAsciiCookiesLeftOut));
  if (target.print) result.command = CommandFor(*target.print, *record);
  if (target.aria2 != nullptr) {
    const Aria2Ready ready = RecordForAria2(*record);
    if (!ready.record)
      return Fail(result, Filled(Tr("not handed to aria2: %s"), {RedirectRefusalWords(ready)}));
    const Aria2Answer<std::string> added = target.aria2->AddUri(*ready.record);
    if (!added.ok())
      return Fail(result, Filled(Tr("not handed to aria2: %s"), {Aria2FailureWords(added)}));
    result.gid = *added.value;
  }
}

}  // namespace tessaly::cli
