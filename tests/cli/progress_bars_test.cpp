// The progress lines of --wait, built in-process from a daemon's figures,
// however wrong those figures are and whatever the names hold: the bars of
// lines drawn together start in one column, and no line is wider than the
// terminal allows.

#include "cli/progress_bars.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "text/utf8.h"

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
  const ProgressColumns layout = LayOutProgress({"file.bin"}, 80);
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    Aria2Status status;
    status.state = Aria2State::active;
    status.completedLength = c.completed;
    status.totalLength = c.total;
    std::string line;
    ASSERT_NO_THROW(line = ProgressLine("file.bin", status, layout, 80));
    EXPECT_NE(line.find(c.percent), std::string::npos) << line;
    EXPECT_LE(DisplayWidth(line), 79u) << line;
  }
}

Aria2Status StatusIn(Aria2State state, std::uint64_t completed, std::uint64_t total) {
  Aria2Status status;
  status.state = state;
  status.completedLength = completed;
  status.totalLength = total;
  status.downloadSpeed = 1536;
  if (state == Aria2State::error || state == Aria2State::missing)
    status.errorMessage = "aria2 no longer knows this download";
  return status;
}

// What follows the name column: the bar (" [") or the words of a line without one.
std::string_view AfterNameColumn(std::string_view line, int nameColumns) {
  std::size_t used = 0;
  const std::string_view name = CutToColumns(line, static_cast<std::size_t>(nameColumns), &used);
  if (used != static_cast<std::size_t>(nameColumns)) return "(the name column is not filled)";
  return line.substr(name.size(), 2);
}

TEST(ProgressLine, BarsStartInOneColumnWhateverTheNamesAndStates) {
  const std::vector<std::string> names = {
      "a.bin",
      "年度报告年度报告.pdf",                   // two columns a character
      "cafe\u0301-re\u0301sume\u0301.txt",      // marks take no column
      "\U0001F4E6\u200D\U0001F4E6 parcel.zip",  // emoji and a joiner
      "ＦＵＬＬＷＩＤＴＨ.iso",                 // fullwidth letters
      std::string(300, 'n') + ".tar",           // wider than any line
      "长名字长名字长名字长名字长名字长名字长名字长名字长名字长名字长名字长名字"
      "长名字长名字长名字长名字长名字长名字长名字长名字长名字长名字长名字长名字.rar",
      "",
  };
  struct StateCase {
    const char* name;
    Aria2Status status;
    bool hasBar;
  };
  const StateCase states[] = {
      {"active", StatusIn(Aria2State::active, 200, 1000), true},
      {"waiting", StatusIn(Aria2State::waiting, 0, 1000), true},
      {"paused", StatusIn(Aria2State::paused, 999, 1000), true},
      {"complete", StatusIn(Aria2State::complete, 1000, 1000), true},
      {"completed past total", StatusIn(Aria2State::active, 5000, 1000), true},
      {"total zero", StatusIn(Aria2State::active, 300, 0), true},
      {"near 2^64", StatusIn(Aria2State::active, kLargest - 1, kLargest), true},
      {"removed", StatusIn(Aria2State::removed, 0, 0), false},
      {"failed", StatusIn(Aria2State::error, 10, 1000), false},
      {"missing", StatusIn(Aria2State::missing, 0, 0), false},
      {"unknown", StatusIn(Aria2State::unknown, 0, 0), false},
  };
  for (const int columns : {40, 80, 200}) {
    const ProgressColumns layout = LayOutProgress(names, columns);
    for (const std::string& name : names)
      for (const StateCase& state : states) {
        SCOPED_TRACE(std::to_string(columns) + " columns, " + state.name + ", name " +
                     name.substr(0, 40));
        const std::string line = ProgressLine(name, state.status, layout, columns);
        EXPECT_TRUE(IsValidUtf8(line));
        EXPECT_LE(DisplayWidth(line), static_cast<std::size_t>(columns - 1)) << line;
        EXPECT_EQ(AfterNameColumn(line, layout.name), state.hasBar ? " [" : "  ") << line;
      }
  }
}

TEST(ProgressLine, TheNameColumnFollowsTheWidestNameWithinItsShare) {
  struct Case {
    const char* name;
    std::vector<std::string> names;
    int columns;
    int nameColumns;
  };
  const Case cases[] = {
      {"short names, wide line", {"a.bin", "bb.bin"}, 200, 6},
      {"CJK counts two a character", {"年度报告.pdf"}, 200, 12},
      {"marks count none", {"e\u0301e\u0301e\u0301e\u0301e\u0301.txt"}, 200, 9},
      {"the least a name gets", {""}, 200, 4},
      {"narrow line", {"年度报告.pdf"}, 40, 4},
      {"a long name takes half of what the figures leave", {std::string(300, 'n')}, 200, 79},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LayOutProgress(c.names, c.columns).name, c.nameColumns) << c.name;
}

TEST(ProgressLine, ANameTooWideIsCutAtACharacterWithDots) {
  Aria2Status status = StatusIn(Aria2State::active, 1, 2);
  const ProgressColumns layout{9, 10};
  const std::string line = ProgressLine("年度报告年度报告.pdf", status, layout, 80);
  // Three ideographs take six columns; a fourth would not leave room for the dots.
  EXPECT_EQ(line.substr(0, line.find(" [")), "年度报...");
  const std::string marked = ProgressLine(
      "e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301", status, layout, 80);
  EXPECT_EQ(marked.substr(0, marked.find(" [")), "e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301...");
}

}  // namespace
}  // namespace tessaly::cli
