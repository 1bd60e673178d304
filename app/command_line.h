#pragma once
// What `tessaly` makes of its command line. It is read twice: before Qt
// starts, where only --help and --version count (they need no display), and
// after QApplication has taken its own options (-platform, -style, ...), where
// whatever is left must be ours: options, and addresses (download pages' or
// Thunder, FlashGet or QQ links); several make a queue.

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
  // When strict: the addresses given, in order.
  std::vector<std::string> addresses;
  // For usageError: one line saying what is wrong.
  std::string error;
};

// Reads the arguments after the program's name. --help and --version win
// over anything else before "--"; an unknown option is a usage error when
// `strict`, and is left to Qt otherwise.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments, bool strict);

// When the arguments are addresses and nothing else ("--" aside), those
// addresses (none for none): Qt takes none of them, so they can be handed to a
// window already open before anything of Qt is loaded. Nothing otherwise.
std::optional<std::vector<std::string>> AddressesAlone(const std::vector<std::string>& arguments);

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
