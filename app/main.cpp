// The window program, started by `tessaly` (app/launcher.cpp): read the
// command line, take the one-window channel or hand the address to the window
// that has it (one may have opened since the launcher asked), otherwise
// prepare the services, show the window, follow the channel and run the loop.
// The program ends from the window's shutdown sequence.
#include <QApplication>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "app/font_configuration.h"
#include "app/hand_over_outcome.h"
#include "app/qt_translation.h"
#include "translation/translation.h"
#include "app/window_activation.h"
#include "instance/channel_place.h"
#include "instance/window_channel.h"
#include "text/code_pages.h"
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
      std::fprintf(stderr, "tessaly: %s\n",
                   tessaly::Filled(tessaly::Tr("%s (try --help)"), {line.error}).c_str());
      return tessaly::app::kExitUsage;
    case CommandAction::run:
      break;
  }
  return -1;
}

// What a start comes to on the channel: the claim of it, or the exit status
// of handing over to the window that has it.
struct ChannelStart {
  std::optional<tessaly::ChannelClaim> claim;
  std::optional<int> exitStatus;
};

// How long a start waits for a window that holds the channel's lock but does
// not listen (yet, or any more) before it runs without the channel.
constexpr std::chrono::seconds kClaimPatience{5};

// Takes the channel, or hands the request to the window that took it. Without
// a request, a taken channel is left to the caller.
ChannelStart ClaimOrHandOver(const std::string& channel,
                             const std::optional<tessaly::HandOverRequest>& request) {
  const auto deadline = std::chrono::steady_clock::now() + kClaimPatience;
  while (true) {
    tessaly::ChannelClaim claim = tessaly::ChannelClaim::Take(channel);
    switch (claim.outcome()) {
      case tessaly::ChannelClaim::Outcome::owned:
        return {std::move(claim), std::nullopt};
      case tessaly::ChannelClaim::Outcome::unusable:
        return {};
      case tessaly::ChannelClaim::Outcome::taken:
        break;
    }
    if (!request) return {};
    const tessaly::HandOverResult result = tessaly::HandToOpenWindow(channel, *request);
    if (result.outcome != tessaly::HandOver::noWindow)
      return {std::nullopt, tessaly::app::EndOfHandOver(result)};
    // The lock's holder is between its lock and its socket, or is ending.
    if (std::chrono::steady_clock::now() >= deadline) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// The window's answer to a hand-over: raised with the start's token, each
// address taken as a fresh start takes it, each refusal's words returned.
tessaly::HandOverReply TakeHandOver(tessaly::TessalyWindow& program,
                                    const tessaly::HandOverRequest& request) {
  tessaly::app::RaiseWithToken(program.Window(), request.activationToken,
                               [&program] { program.Window().Raise(); });
  tessaly::HandOverReply reply;
  for (const std::optional<tessaly::Text>& refusal : program.TakeAddresses(request.addresses)) {
    if (refusal) {
      const std::u16string words = tessaly::GbkToUnicode(*refusal);
      reply.answers.push_back({false, QString::fromStdU16String(words).toStdString()});
    } else {
      reply.answers.push_back({true, {}});
    }
  }
  return reply;
}

}  // namespace

int main(int argc, char** argv) {
  tessaly::UseUserLanguage(TESSALY_LOCALE_FROM_WINDOW);
  // --help and --version need no display: answered before Qt starts.
  if (const int status = Answer(tessaly::app::ParseCommandLine(ArgumentsAfterName(argc, argv),
                                                               /*strict=*/false));
      status >= 0)
    return status;
  if (!tessaly::app::HasDisplay()) {
    std::fprintf(stderr, "tessaly: %s", tessaly::app::NoDisplayText().c_str());
    return tessaly::app::kExitFailure;
  }
  // One window per user: the first start takes the channel's lock and listens
  // before anything of Qt starts; any other hands its address to it and ends.
  const std::optional<std::string> channel = tessaly::ChannelPath();
  const std::optional<std::vector<std::string>> early =
      tessaly::app::AddressesAlone(ArgumentsAfterName(argc, argv));
  ChannelStart start;
  if (channel) {
    start = ClaimOrHandOver(
        *channel, early ? std::optional(tessaly::RequestFromStart(*early)) : std::nullopt);
    if (start.exitStatus) return *start.exitStatus;
  }
  // Before the application starts any thread.
  bool secretRemoved = false;
  tessaly::StartupSettings settings = tessaly::TakeSettings(secretRemoved);
  if (!secretRemoved) {
    std::fprintf(stderr, "Tessaly cannot keep the aria2 secret from the programs it starts.\n");
    return tessaly::app::kExitFailure;
  }

  // Fixed names, so the window's class does not follow the program's file
  // name and matches the desktop entry's StartupWMClass.
  QCoreApplication::setApplicationName(QString::fromLatin1(tessaly::app::kWindowClass));
  QGuiApplication::setDesktopFileName(QString::fromLatin1(tessaly::app::kDesktopFileName));
  // Before the window's first text; an error leaves it to Qt's own first use.
  tessaly::app::LoadFontConfiguration();
  QApplication application(argc, argv);
  // QApplication has taken its own options; the rest must be ours.
  const tessaly::app::CommandLine line =
      tessaly::app::ParseCommandLine(ArgumentsAfterName(argc, argv), /*strict=*/true);
  if (const int status = Answer(line); status >= 0) return status;
  if (channel && !early && !start.claim) {
    start = ClaimOrHandOver(*channel, tessaly::RequestFromStart(line.addresses));
    if (start.exitStatus) return *start.exitStatus;
  }
  tessaly::InstallQtEventProcessor();

  // Both live for the whole run: the process ends from the window's shutdown
  // sequence, without releasing them. The channel goes first (its socket
  // file, then its lock), so the next start opens a window of its own.
  tessaly::TessalyWindow* program = nullptr;
  auto* windowChannel =
      new tessaly::WindowChannel([&program](const tessaly::HandOverRequest& request) {
        return TakeHandOver(*program, request);
      });
  program = new tessaly::TessalyWindow(std::move(settings), [windowChannel] {
    windowChannel->Close();
    tessaly::EndProgram();
  });
  program->Window().ShowCentred();
  if (!line.addresses.empty()) program->TakeAddresses(line.addresses);

  // For measuring start-up: end as soon as the window is shown.
  if (std::getenv("TESSALY_QUIT_WHEN_SHOWN") != nullptr)
    QTimer::singleShot(0, [windowChannel] {
      windowChannel->Close();
      tessaly::EndProgram();
    });
  // Once the window is up: what its first frame does not need. Hand-overs
  // meanwhile wait in the socket's queue. Without the channel (no private
  // folder) the window still works; it just takes no second start's address.
  auto claim = std::make_shared<std::optional<tessaly::ChannelClaim>>(std::move(start.claim));
  QTimer::singleShot(0, [&application, windowChannel, claim] {
    tessaly::app::InstallQtChineseTranslation(application);
    if (*claim) windowChannel->Listen(std::move(**claim));
  });
  return application.exec();
}
