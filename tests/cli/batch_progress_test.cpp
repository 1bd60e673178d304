// The batch's progress line, in-process: the wording that fits the
// terminal, counts up to the largest there are, rates that are no number,
// and widths a terminal should never report; then the line's life on a
// stream: drawn, taken off for what is printed and for the prompt, erased.

#include "cli/batch_progress.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "cli/terminal_output.h"
#include "tests/support/time_scale.h"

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

// The line's life on a stream that stands in for the terminal: what the
// program writes there, read back as it comes.
class ProgressStream {
 public:
  ProgressStream() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    readEnd_ = ends[0];
    writeEnd_ = ends[1];
  }
  ~ProgressStream() {
    close(readEnd_);
    close(writeEnd_);
  }
  int fd() const { return writeEnd_; }

  // Reads until what came so far holds `text` after `from`; false when it did
  // not come within a bound.
  bool WaitFor(const std::string& text, std::size_t from = 0) {
    const auto deadline =
        std::chrono::steady_clock::now() + tessaly::testing::Scaled(std::chrono::seconds(10));
    while (seen_.find(text, from) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= deadline || !ReadSome(100)) return false;
    }
    return true;
  }
  // Reads what is there by now, without waiting.
  const std::string& Drain() {
    while (ReadSome(0)) {
    }
    return seen_;
  }
  const std::string& Seen() const { return seen_; }

 private:
  bool ReadSome(int waitMs) {
    pollfd poller{readEnd_, POLLIN, 0};
    if (poll(&poller, 1, waitMs) <= 0) return waitMs > 0;
    char buffer[4096];
    const ssize_t got = read(readEnd_, buffer, sizeof buffer);
    if (got <= 0) return false;
    seen_.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  int readEnd_ = -1;
  int writeEnd_ = -1;
  std::string seen_;
};

constexpr const char* kErase = "\r\x1b[K";

TEST(BatchProgress, DrawsTheTallyAndErasesItForGoodAtTheEnd) {
  ProgressStream stream;
  BatchProgress progress(stream.fd());
  progress.Start();
  progress.Count(false);
  progress.Count(true);
  progress.ListEnded(2);
  ASSERT_TRUE(stream.WaitFor(std::string(kErase) + "2 of 2 done, 1 failed, ")) << stream.Seen();
  progress.Finish();
  const std::string& seen = stream.Drain();
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(seen.substr(seen.size() - 4), kErase);  // the last thing written
  const std::size_t finished = seen.size();
  progress.Count(false);
  progress.Print([] {});
  EXPECT_EQ(stream.Drain().size(), finished);  // nothing is drawn after the end
}

TEST(BatchProgress, WhatIsPrintedGoesUnderTheErasedLine) {
  ProgressStream stream;
  BatchProgress progress(stream.fd());
  progress.Start();
  progress.Count(false);
  ASSERT_TRUE(stream.WaitFor("1 of ? done")) << stream.Seen();
  const std::size_t before = stream.Drain().size();
  progress.Print([&] { WriteShown(stream.fd(), "result\n"); });
  ASSERT_TRUE(stream.WaitFor("result\n", before));
  const std::size_t result = stream.Seen().find("result\n", before);
  ASSERT_GE(result, before + 4);
  EXPECT_EQ(stream.Seen().substr(result - 4, 4), kErase);
  progress.Finish();
}

// The prompt asks on the same terminal: the line is off the screen before
// the question and stays off until the answer came.
TEST(BatchProgress, TheLineStepsAsideWhileTheCaptchaIsAsked) {
  struct Asker : CaptchaSource {
    ProgressStream* stream;
    std::string atQuestion;
    CaptchaAnswer Answer(const CaptchaQuestion&) override {
      atQuestion = stream->Drain();
      return {"abcd", {}, false};
    }
  };
  ProgressStream stream;
  BatchProgress progress(stream.fd());
  Asker asker;
  asker.stream = &stream;
  HiddenWhileAsking asking(asker, progress);
  progress.Start();
  progress.Count(false);
  ASSERT_TRUE(stream.WaitFor("1 of ? done")) << stream.Seen();
  EXPECT_EQ(asking.Answer({}).code, "abcd");
  ASSERT_GE(asker.atQuestion.size(), 4u);
  EXPECT_EQ(asker.atQuestion.substr(asker.atQuestion.size() - 4), kErase);
  // Back once the answer came.
  progress.Count(true);
  ASSERT_TRUE(stream.WaitFor("2 of ? done, 1 failed", asker.atQuestion.size())) << stream.Seen();
  progress.Finish();
}

TEST(BatchProgress, WithoutATerminalOnlyWhatIsPrintedIsWritten) {
  BatchProgress progress(-1);
  progress.Start();
  progress.Count(false);
  int printed = 0;
  progress.Print([&] { ++printed; });
  progress.Finish();
  EXPECT_EQ(printed, 1);
}

}  // namespace
}  // namespace tessaly::cli
