#pragma once
// What the window's events do: start the two steps and swap the buttons, copy
// an address, open the home page, and the start-up and shutdown of the window.
// Every handler runs on the window's thread and returns at once.

#include <functional>
#include <memory>

#include "ui/window_events.h"
#include "workflow/retrieval_state.h"
#include "workflow/window_controls.h"

namespace tessaly {

struct ShutdownHooks {
  // Cuts every step off from the window (called before the state is released).
  std::function<void()> closeWindowAccess;
  // Ends the program with exit code 0, without waiting for the network.
  std::function<void()> endProgram;
};

class WindowActions : public WindowEvents {
 public:
  WindowActions(std::shared_ptr<RetrievalState> state, std::shared_ptr<WindowControls> window,
                ShutdownHooks hooks);

  void OnCreated() override;
  void OnGetCaptcha() override;
  void OnGetAddress() override;
  void OnCopyAddress(std::string_view box) override;
  void OnOpenHomePage() override;
  void OnClosing() override;

 private:
  using Step = void (*)(RetrievalState&, WindowControls&);
  void StartStep(Step step);

  std::shared_ptr<RetrievalState> state_;
  std::shared_ptr<WindowControls> window_;
  ShutdownHooks hooks_;
};

}  // namespace tessaly
