#include "cli/progress_bars.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "cli/terminal_output.h"
#include "cli/terminal_text.h"
#include "text/utf8.h"

namespace tessaly::cli {
namespace {

constexpr int kShortestBar = 10;
constexpr int kLongestBar = 30;
constexpr int kShortestName = 4;
// What the figures after a bar usually take ("  4%  12.3 MiB of 100.0 MiB
// 1.2 MiB/s"); longer figures are cut at the line's end, never moving the bar.
constexpr int kFiguresRoom = 40;

int Width(const std::string& text) {
  return static_cast<int>(std::min<std::size_t>(DisplayWidth(text), 1 << 30));
}

std::string Blanks(int count) {
  return std::string(static_cast<std::size_t>(std::max(0, count)), ' ');
}

// The name in exactly `columns` columns: padded, or cut with "..." at its end.
std::string NameIn(const std::string& name, int columns) {
  if (Width(name) <= columns) return name + Blanks(columns - Width(name));
  const bool ellipsis = columns > 3;
  std::size_t used = 0;
  std::string shown(
      CutToColumns(name, static_cast<std::size_t>(ellipsis ? columns - 3 : columns), &used));
  if (ellipsis) {
    shown += "...";
    used += 3;
  }
  return shown + Blanks(columns - static_cast<int>(used));
}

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
    case Aria2State::unreadable:
      hasBar = false;
      return "  failed: aria2 gave an answer about it that is not a download's status";
  }
  hasBar = false;
  return {};
}

}  // namespace

ProgressColumns LayOutProgress(const std::vector<std::string>& names, int columns) {
  int widest = 0;
  for (const std::string& name : names) widest = std::max(widest, Width(name));
  // One column stays free, so the terminal never wraps a line; the figures
  // take theirs; the name gets as much as it needs of about half the rest,
  // the bar what remains, within its bounds.
  const int room = std::max(0, std::max(1, columns - 1) - kFiguresRoom);
  ProgressColumns layout;
  layout.name = std::clamp(widest, kShortestName, std::max(8, room / 2));
  layout.bar = std::clamp(room - layout.name - 3, kShortestBar, kLongestBar);
  layout.name = std::max(kShortestName, std::min(layout.name, room - layout.bar - 3));
  return layout;
}

std::string ProgressLine(const std::string& name, const Aria2Status& status,
                         const ProgressColumns& layout, int columns) {
  bool hasBar = false;
  const std::string tail = Tail(status, hasBar);
  std::string line = NameIn(name, layout.name);
  if (hasBar) {
    const int full = layout.bar * ShownPercent(status) / 100;
    line += " [" + std::string(static_cast<std::size_t>(full), '#') +
            std::string(static_cast<std::size_t>(layout.bar - full), '-') + "]";
  }
  line += tail;
  return std::string(CutToColumns(line, static_cast<std::size_t>(std::max(1, columns - 1))));
}

void ProgressBars::Draw(const std::vector<std::string>& names,
                        const std::vector<Aria2Status>& statuses) {
  const int columns = TerminalColumns(fd_);
  const std::size_t count = std::min(names.size(), statuses.size());
  std::vector<std::string> shown;
  shown.reserve(count);
  for (std::size_t i = 0; i < count; ++i) shown.push_back(ShownInLine(names[i], kShownAll));
  const ProgressColumns layout = LayOutProgress(shown, columns);
  std::string frame;
  // Back to the first line drawn last time; each line is cleared and redrawn.
  if (drawnLines_ > 0) frame += "\x1b[" + std::to_string(drawnLines_) + "A";
  for (std::size_t i = 0; i < count; ++i)
    frame += "\r\x1b[K" + ProgressLine(shown[i], statuses[i], layout, columns) + "\n";
  // The lines of downloads that ended since are cleared below the others.
  if (static_cast<int>(count) < drawnLines_) frame += "\r\x1b[J";
  drawnLines_ = static_cast<int>(count);
  WriteShown(fd_, frame);
}

}  // namespace tessaly::cli
