#include "ui/tessaly_window.h"

namespace tessaly {

TessalyWindow::TessalyWindow(std::function<void()> endProgram)
    : state_(std::make_shared<RetrievalState>()),
      window_(std::make_unique<MainWindow>()),
      controls_(std::make_shared<QtWindowControls>(window_.get())) {
  actions_ = std::make_unique<WindowActions>(
      state_, controls_,
      ShutdownHooks{[controls = controls_] { controls->Close(); }, std::move(endProgram)});
  window_->SetEvents(actions_.get());
}

TessalyWindow::~TessalyWindow() {
  controls_->Close();
  window_->SetEvents(nullptr);
}

}  // namespace tessaly
