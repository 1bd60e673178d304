#include "cli/progress_bars.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "cli/terminal_text.h"

namespace tessaly::cli {
namespace {

constexpr int kDefaultColumns = 80;
constexpr int kShortestBar = 10;
constexpr int kLongestBar = 30;

// The code point starting at `at`, and how many bytes it takes; the text is
// valid UTF-8 (ShownInLine made it so).
char32_t CodePointAt(const std::string& text, std::size_t at, std::size_t& length) {
  const auto byte = static_cast<unsigned char>(text[at]);
  length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
  length = std::min(length, text.size() - at);
  char32_t point = length == 1 ? byte : byte & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i)
    point = point << 6 | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  return point;
}

bool IsWide(char32_t point) {
  return (point >= 0x1100 && point <= 0x115F) || (point >= 0x2E80 && point <= 0xA4CF) ||
         (point >= 0xAC00 && point <= 0xD7A3) || (point >= 0xF900 && point <= 0xFAFF) ||
         (point >= 0xFE30 && point <= 0xFE4F) || (point >= 0xFF00 && point <= 0xFF60) ||
         (point >= 0xFFE0 && point <= 0xFFE6) || (point >= 0x1F300 && point <= 0x1FAFF) ||
         (point >= 0x20000 && point <= 0x3FFFD);
}

// The longest start of `text` that fits in `columns`.
std::string FitColumns(const std::string& text, int columns, int& used) {
  used = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t length = 0;
    const int width = IsWide(CodePointAt(text, at, length)) ? 2 : 1;
    if (used + width > columns) break;
    used += width;
    at += length;
  }
  return text.substr(0, at);
}

// The name in exactly `columns` columns: padded, or cut with "..." at its end.
std::string NameIn(const std::string& name, int columns) {
  int used = 0;
  std::string shown = FitColumns(name, columns, used);
  if (shown.size() < name.size() && columns > 3) {
    shown = FitColumns(name, columns - 3, used) + "...";
    used += 3;
  }
  return shown + std::string(static_cast<std::size_t>(std::max(0, columns - used)), ' ');
}

int TerminalColumns(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return kDefaultColumns;
}

void WriteAll(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t now = write(fd, text.data() + written, text.size() - written);
    if (now < 0 && errno == EINTR) continue;
    if (now <= 0) return;  // a terminal that went away: the bars are only for show
    written += static_cast<std::size_t>(now);
  }
}

}  // namespace

int DisplayColumns(const std::string& utf8) {
  int used = 0;
  FitColumns(utf8, 1 << 30, used);
  return used;
}

namespace {

// The figures after the bar, and whether there is a bar at all.
std::string Tail(const Aria2Status& status, bool& hasBar) {
  hasBar = true;
  const int percent = ShownPercent(status);
  const std::string figures = " " +
                              std::string(percent < 10    ? "  "
                                          : percent < 100 ? " "
                                                          : "") +
                              std::to_string(percent) + "%  " +
                              BinarySizeText(status.completedLength) + " of " +
                              (status.totalLength > 0 ? BinarySizeText(status.totalLength) : "?");
  switch (status.state) {
    case Aria2State::active:
      return figures + "  " + BinarySizeText(status.downloadSpeed) + "/s";
    case Aria2State::waiting:
      return figures + "  waiting";
    case Aria2State::paused:
      return figures + "  paused";
    case Aria2State::complete:
      return " 100%  " + BinarySizeText(status.totalLength) + "  done";
    case Aria2State::removed:
      hasBar = false;
      return "  removed";
    case Aria2State::error:
    case Aria2State::missing:
      hasBar = false;
      return "  failed: " + status.errorMessage;
    case Aria2State::unknown:
      hasBar = false;
      return "  failed: aria2 reports a state this program does not know";
  }
  hasBar = false;
  return {};
}

}  // namespace

std::string ProgressLine(const std::string& name, const Aria2Status& status, int columns) {
  bool hasBar = false;
  const std::string tail = Tail(status, hasBar);
  int barWidth = 0;
  const int tailColumns = DisplayColumns(tail);
  // Half the rest for the name, the bar in what remains.
  const int room = std::max(0, columns - 1 - tailColumns);
  int nameColumns = std::min(DisplayColumns(name), std::max(8, room / 2));
  if (hasBar) barWidth = std::clamp(room - nameColumns - 3, kShortestBar, kLongestBar);
  nameColumns = std::max(4, std::min(nameColumns, room - (hasBar ? barWidth + 3 : 0)));
  std::string line = NameIn(name, nameColumns);
  if (hasBar) {
    const int full = barWidth * ShownPercent(status) / 100;
    line += " [" + std::string(static_cast<std::size_t>(full), '#') +
            std::string(static_cast<std::size_t>(barWidth - full), '-') + "]";
  }
  int used = 0;
  return FitColumns(line + tail, std::max(1, columns - 1), used);
}

void ProgressBars::Draw(const std::vector<std::string>& names,
                        const std::vector<Aria2Status>& statuses) {
  const int columns = TerminalColumns(fd_);
  std::string frame;
  // Back to the first line drawn last time; each line is cleared and redrawn.
  if (drawnLines_ > 0) frame += "\x1b[" + std::to_string(drawnLines_) + "A";
  for (std::size_t i = 0; i < names.size() && i < statuses.size(); ++i)
    frame +=
        "\r\x1b[K" + ProgressLine(ShownInLine(names[i], kShownAll), statuses[i], columns) + "\n";
  drawnLines_ = static_cast<int>(std::min(names.size(), statuses.size()));
  WriteAll(fd_, frame);
}

}  // namespace tessaly::cli
