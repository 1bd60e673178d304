// Tessaly's entry: read the command line, prepare the services, show the
// window, run its loop. The program ends from the window's shutdown sequence.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "app/qt_translation.h"
#include "text/platform/qt_events.h"
#include "ui/program_end.h"
#include "ui/startup_settings.h"
#include "ui/tessaly_window.h"
#include "workflow/settings.h"

namespace {

std::vector<std::string> ArgumentsAfterName(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

// Prints --help or --version, or a usage error; -1 when the program goes on.
int Answer(const tessaly::app::CommandLine& line) {
  using tessaly::app::CommandAction;
  switch (line.action) {
    case CommandAction::help:
      std::fputs(tessaly::app::HelpText().c_str(), stdout);
      return 0;
    case CommandAction::version:
      std::fputs(tessaly::app::VersionText().c_str(), stdout);
      return 0;
    case CommandAction::usageError:
      std::fprintf(stderr, "tessaly: %s (try --help)\n", line.error.c_str());
      return tessaly::app::kExitUsage;
    case CommandAction::run:
      break;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  // --help and --version need no display: answered before Qt starts.
  if (const int status = Answer(tessaly::app::ParseCommandLine(ArgumentsAfterName(argc, argv),
                                                               /*strict=*/false));
      status >= 0)
    return status;
  if (!tessaly::app::HasDisplay()) {
    std::fprintf(stderr, "tessaly: %s", tessaly::app::NoDisplayText().c_str());
    return tessaly::app::kExitFailure;
  }
  // Before the application starts any thread.
  bool secretRemoved = false;
  tessaly::Settings settings = tessaly::TakeSettings(secretRemoved);
  if (!secretRemoved) {
    std::fprintf(stderr, "Tessaly cannot keep the aria2 secret from the programs it starts.\n");
    return tessaly::app::kExitFailure;
  }

  // Fixed names, so the window's class does not follow the program's file
  // name and matches the desktop entry's StartupWMClass.
  QCoreApplication::setApplicationName(QString::fromLatin1(tessaly::app::kWindowClass));
  QGuiApplication::setDesktopFileName(QString::fromLatin1(tessaly::app::kDesktopFileName));
  QApplication application(argc, argv);
  // QApplication has taken its own options; the rest must be ours.
  if (const int status = Answer(tessaly::app::ParseCommandLine(ArgumentsAfterName(argc, argv),
                                                               /*strict=*/true));
      status >= 0)
    return status;
  tessaly::app::InstallQtChineseTranslation(application);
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
