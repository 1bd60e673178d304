#include "app/command_line.h"

#include <cstdlib>

namespace tessaly::app {

CommandLine ParseCommandLine(const std::vector<std::string>& arguments, bool strict) {
  CommandLine line;
  bool onlyPositional = false;
  for (const std::string& argument : arguments) {
    if (onlyPositional || argument.size() < 2 || argument[0] != '-') {
      line.positional.push_back(argument);
      continue;
    }
    if (argument == "--") {
      onlyPositional = true;
    } else if (argument == "--help" || argument == "-h") {
      return {CommandAction::help, {}, {}};
    } else if (argument == "--version") {
      return {CommandAction::version, {}, {}};
    } else if (strict && line.action == CommandAction::run) {
      // Kept, not returned: a later --help still wins.
      line.action = CommandAction::usageError;
      line.error = "unknown option '" + argument.substr(0, 40) + "'";
    }
  }
  // No address is taken yet: a stray word is a mistake, not ignored.
  if (strict && line.action == CommandAction::run && !line.positional.empty()) {
    line.action = CommandAction::usageError;
    line.error = "unexpected argument '" + line.positional.front().substr(0, 40) + "'";
  }
  return line;
}

std::string HelpText() {
  return "Usage: tessaly [OPTION]...\n"
         "Open Tessaly's window: paste the address of a file's download page, answer\n"
         "the captcha, and copy the file's plain, Thunder and FlashGet addresses.\n"
         "\n"
         "  --help       show this help and exit\n"
         "  --version    show the version and exit\n"
         "Qt's own options (-platform NAME, -style NAME, ...) are accepted too.\n"
         "\n"
         "Settings, from the environment: TESSALY_SERVICE_HOST (default\n"
         "127.0.0.1:8765), TESSALY_HOME_PAGE, TESSALY_SPONSOR_PAGE, TESSALY_ARIA2_RPC,\n"
         "TESSALY_ARIA2_SECRET, TESSALY_DOWNLOAD_DIR; see tessaly(1).\n"
         "Exit status: 0 the window was closed, 1 no display, 2 usage error.\n";
}

std::string VersionText() { return std::string("tessaly ") + TESSALY_VERSION + "\n"; }

std::string NoDisplayText() {
  return "no display (DISPLAY / WAYLAND_DISPLAY unset); run it in a desktop session, "
         "or under xvfb-run\n";
}

bool HasDisplay() {
  for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace tessaly::app
