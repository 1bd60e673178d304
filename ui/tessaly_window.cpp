#include "ui/tessaly_window.h"

namespace tessaly {

TessalyWindow::TessalyWindow(Settings settings, std::function<void()> endProgram)
    : TessalyWindow(StartupSettings{std::move(settings)}, std::move(endProgram)) {}

TessalyWindow::TessalyWindow(StartupSettings start, std::function<void()> endProgram)
    : state_(std::make_shared<RetrievalState>()),
      window_(std::make_unique<MainWindow>()),
      controls_(std::make_shared<QtWindowControls>(window_.get())) {
  Settings settings = start.settings;
  handoff_ = std::make_unique<HandoffActions>(state_, controls_, settings,
                                              [this] { return actions_->DownloadPage(); });
  actions_ = std::make_unique<WindowActions>(
      state_, controls_, std::move(settings),
      WindowHooks{[controls = controls_] { controls->Close(); }, std::move(endProgram),
                  [controls = controls_](std::function<bool()> busy) {
                    controls->ShowBusy(std::move(busy));
                  },
                  [this] { return intake_->TakeLinkInPageBox(); }});
  intake_ = std::make_unique<AddressIntake>(
      state_, controls_,
      IntakeHooks{[this] { actions_->OnGetCaptcha(); }, [this] { actions_->StopSteps(); }});
  handoff_->SetBoxesFromLink([this] { return intake_->BoxesFromLink(); });
  window_->SetEvents(actions_.get());
  window_->SetHandoffEvents(handoff_.get());
  window_->SetDropTaker([this](const std::string& address) { intake_->Take(address); });

  keeper_ = std::make_unique<SettingsKeeper>(std::move(start));
  keeper_->SetApplier([this](const Settings& changed) { handoff_->SetEndpoint(changed); });
  handoff_->SetSettingsHooks(
      {[this](std::function<void()> send) { keeper_->BeforeAria2(window_.get(), std::move(send)); },
       [this](QWidget* over) { keeper_->Open(over); }});
  window_->SetSettingsOpener([this] { keeper_->Open(window_.get()); });
}

TessalyWindow::~TessalyWindow() {
  controls_->Close();
  window_->SetEvents(nullptr);
  window_->SetHandoffEvents(nullptr);
  window_->SetDropTaker(nullptr);
  window_->SetSettingsOpener(nullptr);
}

}  // namespace tessaly
