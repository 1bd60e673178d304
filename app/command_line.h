#pragma once
// What `tessaly` makes of its command line. It is read twice: before Qt
// starts, where only --help and --version count (they need no display), and
// after QApplication has taken its own options (-platform, -style, ...), where
// whatever is left must be ours: options, and at most one address (a download
// page's, or a Thunder, FlashGet or QQ link).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::app {

// The name the window's X11 class and Wayland app id are built from.
inline constexpr char kDesktopFileName[] = "io.github.tessaly.Tessaly";
// The window's X11 class (WM_CLASS) and the desktop entry's StartupWMClass.
inline constexpr char kWindowClass[] = "tessaly";

enum class CommandAction { run, help, version, usageError };

struct CommandLine {
  CommandAction action = CommandAction::run;
  // The arguments that are not options, in order.
  std::vector<std::string> positional;
  // When strict: the one address given, or empty.
  std::string address;
  // For usageError: one line saying what is wrong.
  std::string error;
};

// Reads the arguments after the program's name. --help and --version win
// over anything else before "--"; an unknown option is a usage error when
// `strict`, and is left to Qt otherwise.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments, bool strict);

// When the arguments are at most one address and nothing else ("--" aside),
// that address ("" for none): Qt takes none of them, so it can be handed to a
// window already open before anything of Qt is loaded. Nothing otherwise.
std::optional<std::string> AddressAlone(const std::vector<std::string>& arguments);

std::string HelpText();
std::string VersionText();
// The message for a run without a display, without the program name.
std::string NoDisplayText();

// True when Qt has somewhere to show the window: a platform named in
// QT_QPA_PLATFORM, an X11 display or a Wayland one.
bool HasDisplay();

// Exit statuses, as the help and the manual page give them.
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

}  // namespace tessaly::app
