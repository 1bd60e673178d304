/*
 * Turns the address behind one of the boxes into a hand-off record, then into a shell command on
 * the clipboard or a download in aria2. RecordFor is the one gate: the menu's check and both
 * actions go through it, so they agree on when a box has something to offer. The downloads window
 * is made at the first send and kept, so later files join the same table.
 */
#include "ui/handoff_actions.h"

#include <QClipboard>
#include <QGuiApplication>

#include "handoff/handoff_from_store.h"
#include "handoff/shell_commands.h"
#include "text/gbk_literal.h"
#include "text/text_ops.h"
#include "workflow/control_names.h"

namespace tessaly {
namespace {

// Ties a box to the field its address is stored in and to the kind the record is built for.
struct BoxKind {
  Field field;
  AddressBox kind;
};

std::optional<BoxKind> KindOf(std::string_view box) {
  if (box == controls::kPlainBox) return BoxKind{Field::plainAddress, AddressBox::plain};
  if (box == controls::kThunderBox) return BoxKind{Field::thunderAddress, AddressBox::thunder};
  if (box == controls::kFlashgetBox) return BoxKind{Field::flashgetAddress, AddressBox::flashget};
  return std::nullopt;
}

// The window's own words for the record's note: a cookie left out for bytes
// outside ASCII.
const Text& LeftOutCookieLine() { return GbkLiteral("有 Cookie 含 ASCII 以外的字节，没有带上"); }

}  // namespace

// The settings are read once, here; changing them later does not reach the endpoint.
HandoffActions::HandoffActions(std::shared_ptr<RetrievalState> state,
                               std::shared_ptr<WindowControls> window, const Settings& settings,
                               std::function<Text()> downloadPage)
    : state_(std::move(state)),
      window_(std::move(window)),
      endpoint_{settings.aria2Rpc.str(), settings.aria2Secret.str(), settings.downloadDir.str()},
      downloadPage_(std::move(downloadPage)) {}

std::optional<HandoffRecord> HandoffActions::RecordFor(std::string_view box) {
  const std::optional<BoxKind> kind = KindOf(box);
  // An empty box offers nothing, whatever an earlier retrieval left stored.
  if (!kind || window_->ReadEditText(box).empty()) return std::nullopt;
  // The box's text only decides whether there is an offer; the address itself comes from the
  // stored state.
  const Text address = state_->Get(kind->field);
  if (address.empty()) return std::nullopt;
  // No session made a link's address: it goes with no cookie and no Referer.
  if (boxesFromLink_ && boxesFromLink_())
    return BuildHandoffRecord(kind->kind, address, Text(), {});
  return HandoffFromStore(kind->kind, address, downloadPage_());
}

bool HandoffActions::CanHandOff(std::string_view box) { return RecordFor(box).has_value(); }

void HandoffActions::OnCopyCommand(std::string_view box, ShellProgram program) {
  // Built anew on the click, as the box may have changed since the menu asked; then nothing is
  // copied.
  const std::optional<HandoffRecord> record = RecordFor(box);
  if (!record) return;
  const std::string command = CommandFor(program, *record);
  const Text* message = &GbkLiteral("已经成功复制 curl 命令");
  if (program == ShellProgram::wget) message = &GbkLiteral("已经成功复制 wget 命令");
  if (program == ShellProgram::aria2c) message = &GbkLiteral("已经成功复制 aria2c 命令");
  if (QClipboard* clipboard = QGuiApplication::clipboard())
    clipboard->setText(QString::fromUtf8(command.data(), static_cast<qsizetype>(command.size())));
  if (record->nonAsciiCookiesLeftOut > 0) {
    window_->SetLabelCaption(controls::kInfoLabel,
                             ConcatText(*message, "\r\n", LeftOutCookieLine()));
  } else {
    window_->SetLabelCaption(controls::kInfoLabel, *message);
  }
}

void HandoffActions::OnSendToAria2(std::string_view box) {
  const std::optional<HandoffRecord> record = RecordFor(box);
  if (!record) return;
  if (record->nonAsciiCookiesLeftOut > 0)
    window_->SetLabelCaption(controls::kInfoLabel, LeftOutCookieLine());
  // Made only now, so no window exists until a file is really sent.
  if (!downloads_) downloads_ = std::make_unique<DownloadsWindow>(endpoint_);
  // Sent before the window is shown, so the new row is already there when it appears.
  downloads_->Send(*record);
  downloads_->ShowOrRaise();
}

}  // namespace tessaly
