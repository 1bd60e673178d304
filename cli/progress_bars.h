#pragma once
// Progress bars for downloads in the aria2 daemon, one line per file, drawn
// again in place on each refresh; fewer lines than before clear the rest.

#include <cstdint>
#include <string>
#include <vector>

#include "handoff/aria2_client.h"

namespace tessaly::cli {

// Where the parts of lines drawn together fall, in terminal columns: the same
// on every line, so the bars line up whatever the names' widths.
struct ProgressColumns {
  int name = 0;  // the name, padded or cut to this
  int bar = 0;   // the bar between its brackets, right after the name and a blank
};

// The columns for lines of these names (already made safe to show) on a
// terminal `columns` wide: the name column as wide as the widest name, within
// about half of what the figures leave.
ProgressColumns LayOutProgress(const std::vector<std::string>& names, int columns);

// One line, without its line end, at most `columns` - 1 wide (so the terminal
// never wraps it): the name in its column, a bar and the figures, or how the
// download ended.
std::string ProgressLine(const std::string& name, const Aria2Status& status,
                         const ProgressColumns& layout, int columns);

// Draws the lines on a terminal, over those drawn last time.
class ProgressBars {
 public:
  explicit ProgressBars(int terminalFd) : fd_(terminalFd) {}
  void Draw(const std::vector<std::string>& names, const std::vector<Aria2Status>& statuses);

 private:
  int fd_;
  int drawnLines_ = 0;
};

}  // namespace tessaly::cli
