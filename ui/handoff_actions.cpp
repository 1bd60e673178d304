#include "ui/handoff_actions.h"

#include <QPointer>
#include <string>

#include "handoff/aria2_handoff.h"
#include "handoff/handoff_from_store.h"
#include "handoff/shell_commands.h"
#include "text/gbk_literal.h"
#include "text/platform/clipboard.h"
#include "text/text_ops.h"
#include "ui/post_to_window_thread.h"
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

// Why a session's download address was not handed to aria2, in the window's words.
const Text& RefusalLine(RedirectRefusal refusal) {
  switch (refusal) {
    case RedirectRefusal::tooManyHops:
      return GbkLiteral("没有交给 aria2：下载地址转向的次数太多");
    case RedirectRefusal::notHttp:
      return GbkLiteral("没有交给 aria2：下载地址转向了 http、https 以外的地址");
    case RedirectRefusal::unclearHost:
      return GbkLiteral("没有交给 aria2：下载地址转向的主机不明确");
    case RedirectRefusal::noAnswer:
    case RedirectRefusal::none:
      break;
  }
  return GbkLiteral("没有交给 aria2：下载地址没有应答");
}

Aria2Endpoint EndpointOf(const Settings& settings) {
  return {settings.aria2Rpc.str(), settings.aria2Secret.str(), settings.downloadDir.str()};
}

}  // namespace

HandoffActions::HandoffActions(std::shared_ptr<RetrievalState> state,
                               std::shared_ptr<WindowControls> window, const Settings& settings,
                               std::function<Text()> downloadPage)
    : state_(std::move(state)),
      window_(std::move(window)),
      endpoint_(EndpointOf(settings)),
      downloadPage_(std::move(downloadPage)) {}

void HandoffActions::SetEndpoint(const Settings& settings) {
  endpoint_ = EndpointOf(settings);
  if (downloads_) downloads_->SetEndpoint(endpoint_);
}

HandoffActions::~HandoffActions() {
  for (const ThreadHandle& thread : following_) StopThread(thread);
}

std::optional<std::pair<AddressBox, Text>> HandoffActions::AddressIn(std::string_view box) {
  const std::optional<BoxKind> kind = KindOf(box);
  // An empty box offers nothing, whatever an earlier retrieval left stored.
  if (!kind || window_->ReadEditText(box).empty()) return std::nullopt;
  Text address = state_->Get(kind->field);
  if (address.empty()) return std::nullopt;
  return std::pair{kind->kind, std::move(address)};
}

std::optional<HandoffRecord> HandoffActions::RecordFor(std::string_view box) {
  const auto address = AddressIn(box);
  if (!address) return std::nullopt;
  const bool fromLink = boxesFromLink_ && boxesFromLink_();
  return HandoffRecordFor(address->first, address->second,
                          fromLink ? AddressSource::link : AddressSource::retrieval,
                          fromLink ? Text() : downloadPage_());
}

HandoffOffer HandoffActions::OfferFor(std::string_view box) {
  const auto address = AddressIn(box);
  if (!address) return {};
  switch (BoxLinkKind(address->first, address->second)) {
    case LinkKind::fileAddress: {
      const bool can = RecordFor(box).has_value();
      return {can, can, {}};
    }
    case LinkKind::magnet:
      return {false, MagnetRecordFor(address->first, address->second).has_value(),
              "磁力链接只能发送到 aria2，由它以 BitTorrent 下载；curl、wget 和 aria2c 命令不下载它"};
    case LinkKind::ed2k:
      return {false, false,
              "ed2k 链接属于电驴网络，要用 aMule 一类的程序下载；curl、wget 和 aria2 都不下载它"};
  }
  return {};
}

std::optional<HandoffRecord> HandoffActions::MagnetIn(std::string_view box) {
  const auto address = AddressIn(box);
  if (!address || BoxLinkKind(address->first, address->second) != LinkKind::magnet)
    return std::nullopt;
  return MagnetRecordFor(address->first, address->second);
}

DownloadsWindow& HandoffActions::ShownDownloads() {
  if (!downloads_) {
    downloads_ = std::make_unique<DownloadsWindow>(endpoint_);
    if (settings_.open)
      downloads_->SetSettingsOpener([this] { settings_.open(downloads_.get()); });
  }
  downloads_->ShowOrRaise();
  return *downloads_;
}

void HandoffActions::OnCopyCommand(std::string_view box, ShellProgram program) {
  const std::optional<HandoffRecord> record = RecordFor(box);
  if (!record) return;
  const std::string command = CommandFor(program, *record);
  const Text* message = &GbkLiteral("已经成功复制 curl 命令");
  if (program == ShellProgram::wget) message = &GbkLiteral("已经成功复制 wget 命令");
  if (program == ShellProgram::aria2c) message = &GbkLiteral("已经成功复制 aria2c 命令");
  SetClipboardUtf8(command);
  if (record->nonAsciiCookiesLeftOut > 0) {
    window_->SetLabelCaption(controls::kInfoLabel,
                             ConcatText(*message, "\r\n", LeftOutCookieLine()));
  } else {
    window_->SetLabelCaption(controls::kInfoLabel, *message);
  }
}

void HandoffActions::OnSendToAria2(std::string_view box) {
  if (!MagnetIn(box) && !RecordFor(box)) return;
  if (!settings_.beforeSend) {
    SendToAria2(box);
    return;
  }
  settings_.beforeSend([this, name = std::string(box)] { SendToAria2(name); });
}

void HandoffActions::SendToAria2(std::string_view box) {
  // A magnet link goes as it is: no session made it, and aria2 alone takes it.
  if (const std::optional<HandoffRecord> magnet = MagnetIn(box)) {
    ShownDownloads().Send(*magnet);
    return;
  }
  const std::optional<HandoffRecord> record = RecordFor(box);
  if (!record) return;
  if (record->nonAsciiCookiesLeftOut > 0)
    window_->SetLabelCaption(controls::kInfoLabel, LeftOutCookieLine());
  SendRecord(*record);
}

void HandoffActions::SendRecord(const HandoffRecord& record, std::function<void(bool sent)> done) {
  ShownDownloads();
  WindowThreadInbox* inbox = &ApplicationInbox();
  if (!record.withSession) {
    downloads_->Send(record);
    if (done) inbox->Post([done] { done(true); });
    return;
  }
  // The row comes once the address's redirects were followed, off this
  // thread; and nowhere when the downloads window is gone by then.
  QPointer<DownloadsWindow> downloads(downloads_.get());
  std::weak_ptr<WindowControls> window = window_;
  ThreadHandle thread = StartThread([record, downloads, window, inbox, done] {
    Aria2Ready ready = RecordForAria2(record);
    if (CurrentThreadStopRequested()) return;
    inbox->Post([ready = std::move(ready), downloads, window, done] {
      const bool sent = ready.record && downloads;
      if (sent) {
        downloads->Send(*ready.record);
      } else if (const auto controls = window.lock()) {
        controls->SetLabelCaption(controls::kInfoLabel, RefusalLine(ready.refusal));
      }
      if (done) done(sent);
    });
  });
  if (!thread) {
    window_->SetLabelCaption(controls::kInfoLabel, RefusalLine(RedirectRefusal::noAnswer));
    if (done) inbox->Post([done] { done(false); });
    return;
  }
  following_.push_back(std::move(thread));
}

}  // namespace tessaly
