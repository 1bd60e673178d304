#include "cli/terminal_output.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace tessaly::cli {
namespace {

constexpr int kDefaultColumns = 80;

}  // namespace

int TerminalColumns(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return kDefaultColumns;
}

void WriteShown(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t now = write(fd, text.data() + written, text.size() - written);
    if (now < 0 && errno == EINTR) continue;
    if (now <= 0) return;
    written += static_cast<std::size_t>(now);
  }
}

}  // namespace tessaly::cli
