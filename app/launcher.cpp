// `tessaly`: hands its address to the window already open, before anything of
// Qt is loaded, or else becomes the window program. A second start is then
// little more than a connection: the window program loads Qt Widgets and
// everything the window needs, which costs more than the hand-over itself.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/hand_over_outcome.h"
#include "instance/channel_place.h"

namespace {

// The window program: beside this one in the build tree, in the package's
// libexec folder once installed (TESSALY_WINDOW_FROM_BIN, relative to the
// folder this program is installed in).
std::string WindowProgram() {
  char self[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (length <= 0) return TESSALY_WINDOW_INSTALLED;
  const std::string path(self, static_cast<std::size_t>(length));
  const std::string folder = path.substr(0, path.rfind('/') + 1);
  for (const std::string& candidate :
       {folder + "tessaly-window", folder + TESSALY_WINDOW_FROM_BIN}) {
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return TESSALY_WINDOW_INSTALLED;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (const std::optional<std::vector<std::string>> addresses =
          tessaly::app::AddressesAlone(arguments)) {
    const std::optional<std::string> channel = tessaly::ChannelPath();
    if (channel) {
      const tessaly::HandOverResult result =
          tessaly::HandToOpenWindow(*channel, tessaly::RequestFromStart(*addresses));
      if (result.outcome != tessaly::HandOver::noWindow) return tessaly::app::EndOfHandOver(result);
    }
  }
  // Everything else (options, usage errors, the window itself) is the window
  // program's, with the same arguments.
  const std::string window = WindowProgram();
  ::execv(window.c_str(), argv);
  std::fprintf(stderr, "tessaly: cannot start the window program %s: %s\n", window.c_str(),
               std::strerror(errno));
  return tessaly::app::kExitFailure;
}
