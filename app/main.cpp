// The window program, started by `tessaly` (app/launcher.cpp): read the
// command line, hand the address to a window already open if there is one
// (one may have opened since the launcher asked), otherwise prepare the
// services, show the window, listen for later starts and run the loop. The
// program ends from the window's shutdown sequence.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "app/qt_translation.h"
#include "instance/channel_place.h"
#include "instance/window_channel.h"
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

bool HandedOver(const std::optional<std::string>& channel, const std::string& address) {
  return channel && tessaly::HandToOpenWindow(*channel, address) == tessaly::HandOver::delivered;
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
  // One window per user: a window already open takes the address and raises
  // itself, and this process ends without starting Qt at all.
  const std::optional<std::string> channel = tessaly::ChannelPath();
  const std::optional<std::string> early =
      tessaly::app::AddressAlone(ArgumentsAfterName(argc, argv));
  if (early && HandedOver(channel, *early)) return 0;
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
  const tessaly::app::CommandLine line =
      tessaly::app::ParseCommandLine(ArgumentsAfterName(argc, argv), /*strict=*/true);
  if (const int status = Answer(line); status >= 0) return status;
  if (!early && HandedOver(channel, line.address)) return 0;
  tessaly::app::InstallQtChineseTranslation(application);
  tessaly::InstallQtEventProcessor();

  // Both live for the whole run: the process ends from the window's shutdown
  // sequence, without releasing them. The channel's socket file goes first,
  // so the next start opens a window of its own without a stale file to try.
  tessaly::TessalyWindow* program = nullptr;
  auto* windowChannel = new tessaly::WindowChannel([&program](const std::string& address) {
    program->Window().Raise();
    if (!address.empty()) program->Intake().Take(address);
  });
  program = new tessaly::TessalyWindow(std::move(settings), [windowChannel] {
    windowChannel->Close();
    tessaly::EndProgram();
  });
  // Without the channel (no private folder, or another window took it a moment
  // ago) the window still works; it just does not take a second start's address.
  if (channel) windowChannel->Listen(*channel);
  program->Window().ShowCentred();
  if (!line.address.empty()) program->Intake().Take(line.address);

  // For measuring start-up: end as soon as the window is shown.
  if (std::getenv("TESSALY_QUIT_WHEN_SHOWN") != nullptr)
    QTimer::singleShot(0, [windowChannel] {
      windowChannel->Close();
      tessaly::EndProgram();
    });
  return application.exec();
}
