#pragma once
// The window wired to its actions, as the program runs it: the retrieval
// state, the window, the window access the steps use, and the handlers.

#include <functional>
#include <memory>

#include "ui/address_intake.h"
#include "ui/clipboard_watch.h"
#include "ui/handoff_actions.h"
#include "ui/main_window.h"
#include "ui/qt_window_controls.h"
#include "ui/settings_keeper.h"
#include "ui/startup_settings.h"
#include "ui/queue_walker.h"
#include "ui/queue_window.h"
#include "ui/window_actions.h"
#include "workflow/retrieval_state.h"
#include "workflow/settings.h"

namespace tessaly {

class TessalyWindow {
 public:
  // endProgram ends the process at the end of the shutdown sequence.
  TessalyWindow(StartupSettings start, std::function<void()> endProgram);
  // With these settings and nowhere to store changes (tests).
  TessalyWindow(Settings settings, std::function<void()> endProgram);
  // Cuts the steps off from the window first; steps still running keep the
  // state and the window access alive until they end.
  ~TessalyWindow();
  TessalyWindow(const TessalyWindow&) = delete;
  TessalyWindow& operator=(const TessalyWindow&) = delete;

  MainWindow& Window() { return *window_; }
  RetrievalState& State() { return *state_; }
  HandoffActions& Handoff() { return *handoff_; }
  // Where `tessaly ADDRESS`, the one-window channel and drops bring addresses.
  AddressIntake& Intake() { return *intake_; }
  SettingsKeeper& Keeper() { return *keeper_; }
  QueueWalker& Walker() { return *walker_; }
  // Null until a queue is first shown.
  QueueWindow* QueueView() const { return queueWindow_.get(); }
  void ShowQueue();

  // Several addresses (a second start's, a drop's), or one while a queue is
  // being worked through, go to the queue; one alone is taken as ever.
  // Answers, per address, its refusal line when refused.
  std::vector<std::optional<Text>> TakeAddresses(const std::vector<std::string>& addresses);
  // A text (pasted, dropped): true when it held several addresses, now queued.
  bool TakeText(const std::string& text);
  ClipboardWatch& Clipboard() { return *clipboard_; }

 private:
  std::shared_ptr<RetrievalState> state_;
  std::unique_ptr<MainWindow> window_;
  std::shared_ptr<QtWindowControls> controls_;
  std::unique_ptr<WindowActions> actions_;
  std::unique_ptr<HandoffActions> handoff_;
  std::unique_ptr<AddressIntake> intake_;
  std::unique_ptr<QueueWalker> walker_;
  std::unique_ptr<QueueWindow> queueWindow_;
  std::unique_ptr<ClipboardWatch> clipboard_;
  // Last: it goes first, with its dialog and the hand-offs waiting on it.
  std::unique_ptr<SettingsKeeper> keeper_;
};

}  // namespace tessaly
