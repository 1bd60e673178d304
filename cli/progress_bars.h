#pragma once
// Progress bars for downloads in the aria2 daemon, one line per file, drawn
// again in place on each refresh.

#include <cstdint>
#include <string>
#include <vector>

#include "handoff/aria2_client.h"

namespace tessaly::cli {

// The columns a terminal gives to UTF-8 text: East Asian wide characters
// take two.
int DisplayColumns(const std::string& utf8);

// One line, without its line end, at most `columns` wide: the name (shortened
// when it must be), a bar and the figures, or how the download ended.
std::string ProgressLine(const std::string& name, const Aria2Status& status, int columns);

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
