// The progress lines of --wait, built in-process from a daemon's figures,
// however wrong those figures are.

#include "cli/progress_bars.h"

#include <gtest/gtest.h>

#include <limits>

namespace tessaly::cli {
namespace {

constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();

struct LineCase {
  const char* name;
  std::uint64_t completed;
  std::uint64_t total;
  const char* percent;  // as the line shows it
};

TEST(ProgressLine, FiguresADaemonShouldNeverReportStillMakeALine) {
  const LineCase cases[] = {
      {"more done than the whole", 5000, 1000, "100%"},
      {"whole unknown", 300, 0, "  0%"},
      {"both near 2^64", kLargest - 1, kLargest, " 99%"},
      {"done near 2^64 of a small whole", kLargest, 10, "100%"},
      {"a fifth", 200, 1000, " 20%"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    Aria2Status status;
    status.state = Aria2State::active;
    status.completedLength = c.completed;
    status.totalLength = c.total;
    std::string line;
    ASSERT_NO_THROW(line = ProgressLine("file.bin", status, 80));
    EXPECT_NE(line.find(c.percent), std::string::npos) << line;
    EXPECT_LE(DisplayColumns(line), 79) << line;
  }
}

}  // namespace
}  // namespace tessaly::cli
