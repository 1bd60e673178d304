#include "app/command_line.h"

#include <cstdlib>

#include "instance/instance_message.h"
#include "instance/taken_address.h"
#include "translation/translation.h"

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
      return {CommandAction::help, {}, {}, {}};
    } else if (argument == "--version") {
      return {CommandAction::version, {}, {}, {}};
    } else if (strict && line.action == CommandAction::run) {
      // Kept, not returned: a later --help still wins.
      line.action = CommandAction::usageError;
      line.error = Filled(Tr("unknown option '%s'"), {argument.substr(0, 40)});
    }
  }
  // Addresses are taken; a stray word is a mistake, not ignored.
  if (strict && line.action == CommandAction::run && !line.positional.empty()) {
    for (const std::string& argument : line.positional) {
      if (KindOfAddress(argument) != AddressKind::other) continue;
      line.action = CommandAction::usageError;
      line.error = Filled(Tr("unexpected argument '%s': %s"),
                          {argument.substr(0, 40), PageAddressWords(PageAddressProblemOf(argument))});
      return line;
    }
    // One hand-over message carries them all to a window already open.
    if (line.positional.size() > kMostInstanceAddresses) {
      line.action = CommandAction::usageError;
      line.error = Filled(Tr("at most %s addresses at a time; paste a longer list into the window"),
                          {std::to_string(kMostInstanceAddresses)});
      return line;
    }
    line.addresses = line.positional;
  }
  return line;
}

std::optional<std::vector<std::string>> AddressesAlone(const std::vector<std::string>& arguments) {
  std::size_t first = 0;
  if (!arguments.empty() && arguments.front() == "--") first = 1;
  if (arguments.size() - first > kMostInstanceAddresses) return std::nullopt;
  std::vector<std::string> addresses;
  for (std::size_t i = first; i < arguments.size(); ++i) {
    if (KindOfAddress(arguments[i]) == AddressKind::other) return std::nullopt;
    addresses.push_back(arguments[i]);
  }
  return addresses;
}

std::string HelpText() {
  return Tr("Usage: tessaly [OPTION]... [ADDRESS]...\n"
         "Open Tessaly's window: paste the address of a file's download page, answer\n"
         "the captcha, and copy the file's plain, Thunder and FlashGet addresses.\n"
         "\n"
         "ADDRESS is a download page (http://, https:// or no scheme), whose captcha is\n"
         "fetched at once, or a thunder://, flashget:// or qqdl:// link, whose three\n"
         "addresses are filled in. Several addresses make a queue: each page's captcha\n"
         "comes in turn. While a Tessaly window is open, it takes the addresses and\n"
         "this process ends at once.\n"
         "\n"
         "  --help       show this help and exit\n"
         "  --version    show the version and exit\n"
         "Qt's own options (-platform NAME, -style NAME, ...) are accepted too.\n"
         "\n"
         "Settings, from the environment: TESSALY_SERVICE_HOST (default\n"
         "127.0.0.1:8765), TESSALY_HOME_PAGE, TESSALY_SPONSOR_PAGE, TESSALY_ARIA2_RPC,\n"
         "TESSALY_ARIA2_SECRET, TESSALY_DOWNLOAD_DIR; see tessaly(1).\n"
         "Exit status: 0 the window was closed or took the address, 1 no display or\n"
         "the open window refused the address (it says why), 2 usage error.\n");
}

std::string VersionText() { return std::string("tessaly ") + TESSALY_VERSION + "\n"; }

std::string NoDisplayText() {
  return Tr("no display (DISPLAY / WAYLAND_DISPLAY unset); run it in a desktop session, "
            "or under xvfb-run\n");
}

bool HasDisplay() {
  for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace tessaly::app
