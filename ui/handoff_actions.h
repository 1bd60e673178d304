#pragma once
// The address boxes' hand-off entries: a ready-made curl, wget or aria2c
// command on the clipboard, or the file sent to aria2 and followed in the
// downloads window. Runs on the window's thread; RPC calls, and the asking
// where a session's download address leads before aria2 gets it, run off it.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "handoff/handoff_record.h"
#include "ui/downloads_window.h"
#include "ui/handoff_events.h"
#include "web/thread.h"
#include "workflow/retrieval_state.h"
#include "workflow/settings.h"
#include "workflow/window_controls.h"

namespace tessaly {

class HandoffActions : public HandoffEvents {
 public:
  // downloadPage answers the page the last captcha step fetched: the Referer.
  HandoffActions(std::shared_ptr<RetrievalState> state, std::shared_ptr<WindowControls> window,
                 const Settings& settings, std::function<Text()> downloadPage);
  ~HandoffActions() override;
  HandoffActions(const HandoffActions&) = delete;
  HandoffActions& operator=(const HandoffActions&) = delete;

  // Answers whether the address boxes were filled from a link rather than by
  // the last page retrieval; until set, they are the retrieval's.
  void SetBoxesFromLink(std::function<bool()> boxesFromLink) {
    boxesFromLink_ = std::move(boxesFromLink);
  }

  // The 设置 dialog's part in a hand-off: `beforeSend` runs the send at
  // once or after the dialog asked for what is missing; `open` opens the
  // dialog over a window (the downloads window's button and status line).
  struct SettingsHooks {
    std::function<void(std::function<void()>)> beforeSend;
    std::function<void(QWidget*)> open;
  };
  void SetSettingsHooks(SettingsHooks hooks) { settings_ = std::move(hooks); }
  // The next hand-off goes to this daemon, with this secret and folder.
  void SetEndpoint(const Settings& settings);

  HandoffOffer OfferFor(std::string_view box) override;
  // Whether any entry is offered.
  bool CanHandOff(std::string_view box) {
    const HandoffOffer offer = OfferFor(box);
    return offer.commands || offer.aria2;
  }
  void OnCopyCommand(std::string_view box, ShellProgram program) override;
  void OnSendToAria2(std::string_view box) override;

  // Hands a record to aria2 and shows it in the downloads window; a record
  // with the session after its redirects were followed, off this thread.
  // `done` comes on the window's thread once the record was handed on (true)
  // or refused (false), never while this call runs.
  void SendRecord(const HandoffRecord& record, std::function<void(bool sent)> done = {});

  // Null until the first file is sent.
  DownloadsWindow* Downloads() const { return downloads_.get(); }

 private:
  // The box's address, when the box shows one.
  std::optional<std::pair<AddressBox, Text>> AddressIn(std::string_view box);
  std::optional<HandoffRecord> RecordFor(std::string_view box);
  // The box's magnet link as aria2 takes it, when the box shows one.
  std::optional<HandoffRecord> MagnetIn(std::string_view box);
  DownloadsWindow& ShownDownloads();
  void SendToAria2(std::string_view box);

  std::shared_ptr<RetrievalState> state_;
  std::shared_ptr<WindowControls> window_;
  Aria2Endpoint endpoint_;
  std::function<Text()> downloadPage_;
  std::function<bool()> boxesFromLink_;
  SettingsHooks settings_;
  std::unique_ptr<DownloadsWindow> downloads_;
  // Threads asking where a download address leads; stopped when this goes.
  std::vector<ThreadHandle> following_;
};

}  // namespace tessaly
