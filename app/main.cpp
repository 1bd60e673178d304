// Tessaly's entry: prepare the services, show the window, run its loop. The
// program ends from the window's shutdown sequence.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "text/platform/qt_events.h"
#include "ui/program_end.h"
#include "ui/startup_settings.h"
#include "ui/tessaly_window.h"
#include "workflow/settings.h"

namespace {

bool HasDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  return (platform != nullptr && *platform != '\0') || std::getenv("DISPLAY") != nullptr ||
         std::getenv("WAYLAND_DISPLAY") != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (!HasDisplay()) {
    std::fprintf(stderr,
                 "Tessaly needs a display, and none was found (DISPLAY is not set).\n"
                 "Run it under a virtual one:  xvfb-run -a bash scripts/run.sh\n");
    return 1;
  }
  // Before the application starts any thread.
  bool secretRemoved = false;
  tessaly::Settings settings = tessaly::TakeSettings(secretRemoved);
  if (!secretRemoved) {
    std::fprintf(stderr, "Tessaly cannot keep the aria2 secret from the programs it starts.\n");
    return 1;
  }
  QApplication application(argc, argv);
  tessaly::InstallQtEventProcessor();

  // Lives for the whole run: the process ends from its shutdown sequence,
  // without releasing it.
  auto* program = new tessaly::TessalyWindow(std::move(settings), [] { tessaly::EndProgram(); });
  program->Window().ShowCentred();

  // For measuring start-up: end as soon as the window is shown.
  if (std::getenv("TESSALY_QUIT_WHEN_SHOWN") != nullptr)
    QTimer::singleShot(0, [] { tessaly::EndProgram(); });
  return application.exec();
}
