#include "ui/tessaly_window.h"

#include "queue/address_picker.h"
#include "queue/clipboard_addresses.h"
#include "ui/link_words.h"
#include "workflow/control_names.h"

namespace tessaly {

TessalyWindow::TessalyWindow(Settings settings, std::function<void()> endProgram)
    : TessalyWindow(StartupSettings{std::move(settings)}, std::move(endProgram)) {}

TessalyWindow::TessalyWindow(StartupSettings start, std::function<void()> endProgram)
    : state_(std::make_shared<RetrievalState>()),
      window_(std::make_unique<MainWindow>()),
      controls_(std::make_shared<QtWindowControls>(window_.get())) {
  Settings settings = start.settings;
  const bool sendAsResolved = settings.sendAsResolved;
  // Another program's copy brings what `tessaly A B …` would with the links
  // and the service's pages it holds, and nothing else.
  clipboard_ = std::make_unique<ClipboardWatch>(
      [this, serviceHost = settings.serviceHost](const std::string& text) {
        std::vector<std::string> addresses;
        for (PickedAddress& address : ClipboardAddresses(text, serviceHost))
          addresses.push_back(std::move(address.address));
        if (!addresses.empty()) TakeAddresses(addresses);
      },
      settings.watchClipboard);
  handoff_ = std::make_unique<HandoffActions>(state_, controls_, settings,
                                              [this] { return actions_->DownloadPage(); });
  actions_ = std::make_unique<WindowActions>(
      state_, controls_, std::move(settings),
      WindowHooks{[controls = controls_] { controls->Close(); }, std::move(endProgram),
                  [controls = controls_](std::function<bool()> busy) {
                    controls->ShowBusy(std::move(busy));
                  },
                  [this] { return intake_->TakeLinkInPageBox(); },
                  [this](StepKind step) { walker_->OnStepStarted(step); },
                  [controls = controls_, this](StepKind step) {
                    // Behind the step's own accesses: the window shows what
                    // the step wrote before the queue looks.
                    controls->AfterAccesses([this, step] { walker_->OnStepEnded(step); });
                  },
                  [this] { return walker_->PlanAfterAddressStep(); }});
  intake_ = std::make_unique<AddressIntake>(
      state_, controls_,
      IntakeHooks{[this] { actions_->OnGetCaptcha(); }, [this] { actions_->StopSteps(); }});
  handoff_->SetBoxesFromLink([this] { return intake_->BoxesFromLink(); });
  walker_ = std::make_unique<QueueWalker>(
      state_, controls_,
      WalkerHooks{
          [this] { actions_->OnGetCaptcha(); },
          [this] { actions_->StopSteps(); },
          [this] { return actions_->DownloadPage(); },
          [this](const HandoffRecord& record, std::function<void(bool)> done) {
            handoff_->SendRecord(record, std::move(done));
          },
          [this] { return window_->HasPicture(controls::kCaptchaPicture); },
          [this] { ShowQueue(); },
          [this] { window_->FocusCaptcha(); },
          [this](const ThreadHandle& step) { return actions_->FollowingCaptchaStepLive(step); },
          [this] { actions_->AdoptFollowingCaptchaStep(); },
      },
      sendAsResolved);
  window_->SetQueueHooks({
      [this](const std::string& text) { return TakeText(text); },
      [this] { ShowQueue(); },
      [this] { walker_->SkipCurrent(); },
      [this] { CopyQueuePlainAddresses(*walker_); },
      [this] { return clipboard_->On(); },
      [this](bool on) { clipboard_->SetOn(on); },
  });
  window_->SetEvents(actions_.get());
  window_->SetHandoffEvents(handoff_.get());
  window_->SetDropTaker([this](const std::string& address) { intake_->Take(address); });

  keeper_ = std::make_unique<SettingsKeeper>(std::move(start));
  keeper_->SetApplier([this](const Settings& changed) {
    handoff_->SetEndpoint(changed);
    walker_->SetSendAsResolved(changed.sendAsResolved);
    clipboard_->SetOn(changed.watchClipboard);
  });
  handoff_->SetSettingsHooks(
      {[this](std::function<void()> send) { keeper_->BeforeAria2(window_.get(), std::move(send)); },
       [this](QWidget* over) { keeper_->Open(over); }});
  window_->SetSettingsOpener([this] { keeper_->Open(window_.get()); });
}

void TessalyWindow::ShowQueue() {
  if (!queueWindow_) queueWindow_ = std::make_unique<QueueWindow>(*walker_);
  queueWindow_->ShowOrRaise();
}

std::vector<std::optional<Text>> TessalyWindow::TakeAddresses(
    const std::vector<std::string>& addresses) {
  if (addresses.size() == 1 && !walker_->Active()) return {intake_->Take(addresses.front())};
  std::vector<std::optional<Text>> answers;
  std::vector<PickedAddress> queued;
  for (const std::string& address : addresses) {
    const std::string_view trimmed = WithoutBlanksAround(address);
    const AddressKind kind = KindOfAddress(trimmed);
    if (kind == AddressKind::other) {
      answers.push_back(RefusedAddressLine(PageAddressProblemOf(trimmed)));
      continue;
    }
    queued.push_back({kind, std::string(trimmed)});
    answers.emplace_back();
  }
  if (!queued.empty()) walker_->Add(queued);
  return answers;
}

bool TessalyWindow::TakeText(const std::string& text) {
  std::vector<PickedAddress> picked = PickAddresses(text);
  if (picked.size() < 2) return false;
  walker_->Add(picked);
  return true;
}

TessalyWindow::~TessalyWindow() {
  clipboard_.reset();
  walker_->SetListener(nullptr);
  queueWindow_.reset();
  controls_->Close();
  window_->SetEvents(nullptr);
  window_->SetHandoffEvents(nullptr);
  window_->SetDropTaker(nullptr);
  window_->SetSettingsOpener(nullptr);
}

}  // namespace tessaly
