// The batch's progress line, built in-process: the wording that fits the
// terminal, counts up to the largest there are, rates that are no number,
// and widths a terminal should never report.

#include "cli/batch_progress.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

namespace tessaly::cli {
namespace {

constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
const double kNoRate = std::nan("");

struct LineCase {
  const char* name;
  BatchTally tally;
  double rate;
  int columns;
  const char* line;
};

TEST(BatchProgressLine, ShowsTheWordingThatFitsTheTerminal) {
  const LineCase cases[] = {
      {"list not read to its end",
       {12, 3, {}},
       4.26,
       80,
       "12 of ? done, 3 failed, 4.3 addresses/s"},
      {"list read to its end",
       {100, 0, 100},
       12.6,
       80,
       "100 of 100 done, 0 failed, 13 addresses/s"},
      {"nothing done yet, no time gone",
       {0, 0, {}},
       kNoRate,
       80,
       "0 of ? done, 0 failed, ? addresses/s"},
      {"infinite rate", {1, 0, 1}, INFINITY, 80, "1 of 1 done, 0 failed, ? addresses/s"},
      {"negative rate", {1, 1, 1}, -3, 80, "1 of 1 done, 1 failed, ? addresses/s"},
      {"rate beyond six digits",
       {5, 0, {}},
       1e300,
       80,
       "5 of ? done, 0 failed, >999999 addresses/s"},
      {"counts at 2^64 - 1",
       {kLargest, kLargest, kLargest},
       0.04,
       200,
       "18446744073709551615 of 18446744073709551615 done, 18446744073709551615 failed, "
       "0.0 addresses/s"},
      {"exactly wide enough for the full wording",
       {12, 3, 100},
       4.26,
       42,
       "12 of 100 done, 3 failed, 4.3 addresses/s"},
      {"one column short of the full wording",
       {12, 3, 100},
       4.26,
       41,
       "12/100 done, 3 failed, 4.3/s"},
      {"narrow: without the rate", {12, 3, 100}, 4.26, 20, "12/100, 3 failed"},
      {"narrower: the counts alone", {12, 3, 100}, 4.26, 8, "12/100"},
      {"narrowest: the counts cut", {12, 3, 100}, 4.26, 4, "12/"},
      {"counts at 2^64 - 1 on a narrow terminal",
       {kLargest, 0, kLargest},
       1,
       30,
       "18446744073709551615/18446744"},
      {"one column: none left once the last stays free", {12, 3, 100}, 4.26, 1, ""},
      {"no columns", {12, 3, 100}, 4.26, 0, ""},
      {"negative width", {12, 3, 100}, 4.26, INT_MIN, ""},
      {"the largest width",
       {12, 3, 100},
       4.26,
       INT_MAX,
       "12 of 100 done, 3 failed, 4.3 addresses/s"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BatchProgressLine(c.tally, c.rate, c.columns), c.line);
  }
}

}  // namespace
}  // namespace tessaly::cli
