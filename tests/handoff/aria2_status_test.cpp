// The pure pieces both front ends rely on: the state read from aria2's text,
// the percentage, outside text made safe to show, and the masking of secrets.

#include "handoff/aria2_status.h"

#include <gtest/gtest.h>

#include <limits>

#include "handoff/display_text.h"
#include "handoff/secret_mask.h"

namespace tessaly {
namespace {

constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();

TEST(Aria2State, OnlyAria2sOwnWordsAreKnownStates) {
  const std::pair<const char*, Aria2State> cases[] = {
      {"active", Aria2State::active},     {"waiting", Aria2State::waiting},
      {"paused", Aria2State::paused},     {"error", Aria2State::error},
      {"complete", Aria2State::complete}, {"removed", Aria2State::removed},
      {"ACTIVE", Aria2State::unknown},    {"active ", Aria2State::unknown},
      {"\x1b[2J", Aria2State::unknown},   {"", Aria2State::unknown},
  };
  for (const auto& [text, state] : cases) EXPECT_EQ(Aria2StateFrom(text), state) << text;
}

TEST(DownloadPercent, ClampedAndExactForAnyLengths) {
  struct Case {
    const char* name;
    std::uint64_t completed;
    std::uint64_t total;
    int percent;
  };
  const Case cases[] = {
      {"nothing yet", 0, 1000, 0},
      {"a third, rounded down", 1, 3, 33},
      {"almost", 999, 1000, 99},
      {"whole", 1000, 1000, 100},
      {"more done than the whole", 5000, 1000, 100},
      {"whole unknown", 300, 0, 0},
      {"both zero", 0, 0, 0},
      {"both near 2^64", kLargest - 1, kLargest, 99},
      {"half of 2^64", kLargest / 2, kLargest, 49},
      {"past 2^57, where times 100 overflows", (1ULL << 60) / 4, 1ULL << 60, 25},
      {"2^64 done of 10", kLargest, 10, 100},
  };
  for (const Case& c : cases) EXPECT_EQ(DownloadPercent(c.completed, c.total), c.percent) << c.name;

  Aria2Status complete;
  complete.state = Aria2State::complete;
  EXPECT_EQ(ShownPercent(complete), 100);  // aria2 leaves the lengths out of some files
  complete.state = Aria2State::error;
  complete.completedLength = 7;
  complete.totalLength = 1;
  EXPECT_EQ(ShownPercent(complete), 100);
}

// Both front ends stop asking about exactly these; one that waited on a
// download aria2 forgot, or on a state nobody knows, would wait for ever.
TEST(Aria2State, FinishedIsDecidedOnceForEveryState) {
  const std::pair<Aria2State, bool> cases[] = {
      {Aria2State::active, false},  {Aria2State::waiting, false}, {Aria2State::paused, false},
      {Aria2State::complete, true}, {Aria2State::error, true},    {Aria2State::removed, true},
      {Aria2State::missing, true},  {Aria2State::unknown, true},
  };
  for (const auto& [state, finished] : cases)
    EXPECT_EQ(IsFinished(state), finished) << static_cast<int>(state);
}

TEST(BinarySizeText, BinaryUnitsWithOneDecimal) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1.0 KiB"},
      {1536, "1.5 KiB"},
      {1024 * 1024 - 1, "1024.0 KiB"},
      {1468006, "1.4 MiB"},
      {5ULL << 30, "5.0 GiB"},
      {3ULL << 40, "3.0 TiB"},
      {kLargest, "16777216.0 TiB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(BinarySizeText(bytes), text) << bytes;
}

TEST(DisplayText, NothingATerminalOrABidiViewWouldActOnGetsThrough) {
  struct Case {
    const char* name;
    std::string input;
    std::size_t maxBytes;
    std::string shown;
  };
  const Case cases[] = {
      {"plain", "年度报告.pdf", kWholeText, "年度报告.pdf"},
      {"OSC 52", "a\x1b]52;c;ZXZpbA==\x07z", kWholeText, "a?]52;c;ZXZpbA==?z"},
      {"CSI", "\x1b[2J", kWholeText, "?[2J"},
      {"C1 CSI",
       "\xC2\x9B"
       "2J",
       kWholeText, "?2J"},
      {"C1 edges", "\xC2\x80\xC2\x9F\xC2\xA0", kWholeText, "??\xC2\xA0"},
      {"DEL and NUL", std::string("a\x7F\0b", 4), kWholeText, "a??b"},
      {"line breaks and tabs", "a\r\nb\tc", kWholeText, "a  b c"},
      {"right-to-left override",
       "gpj.\xE2\x80\xAE"
       "exe",
       kWholeText, "gpj.?exe"},
      {"marks, isolates, separators",
       "\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C\xE2\x81\xA6\xE2\x81\xA9\xE2\x80\xA8\xE2\x80\xA9",
       kWholeText, "???????"},
      {"invalid UTF-8", "a\xFF\xC0\x80z", kWholeText, "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz"},
      {"surrogate", "\xED\xA0\x80", kWholeText, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"cut short sequence, one replacement", "a\xE4\xB8", kWholeText, "a\xEF\xBF\xBD"},
      {"cut at a character's end", "中文字", 7, "中文..."},
      {"fits exactly", "中文", 6, "中文"},
      {"cut to nothing", "abc", 0, "..."},
  };
  for (const Case& c : cases) EXPECT_EQ(DisplayText(c.input, c.maxBytes), c.shown) << c.name;
}

TEST(MaskSecrets, EndsForAnySecretAndLeavesOtherWordsAlone) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> secrets;
    std::string masked;
  };
  const Case cases[] = {
      {"long secret anywhere", "token:abcd1234,abcd1234x", {"abcd1234"}, "token:***,***x"},
      {"star", "bad token:* a*b **", {"*"}, "bad token:*** a*b ******"},
      {"the replacement itself", "token:*** and ****", {"***"}, "token:*** and ****"},
      {"one letter as a word only",
       "cannot add a download: token:a",
       {"a"},
       "cannot add *** download: token:***"},
      {"one letter beside non-ASCII", "中a文 a", {"a"}, "中a文 ***"},
      {"empty secret", "text", {""}, "text"},
      {"several", "u:p@h and p", {"u:p", "p", "u"}, "***@h and ***"},
  };
  for (const Case& c : cases) EXPECT_EQ(MaskSecrets(c.text, c.secrets), c.masked) << c.name;
}

TEST(MaskSecrets, UserInfoOfAnAddress) {
  EXPECT_EQ(WithoutUserInfo("http://user:pass@host:6800/jsonrpc"), "http://***@host:6800/jsonrpc");
  EXPECT_EQ(WithoutUserInfo("https://a@b@host/x@y"), "https://***@host/x@y");
  EXPECT_EQ(WithoutUserInfo("http://host:6800/jsonrpc?u=a@b"), "http://host:6800/jsonrpc?u=a@b");
  EXPECT_EQ(WithoutUserInfo("host:6800"), "host:6800");
  EXPECT_EQ(UserInfoSecrets("http://user:pass@host/"),
            (std::vector<std::string>{"user:pass", "pass", "user"}));
  EXPECT_TRUE(UserInfoSecrets("http://host/").empty());
}

}  // namespace
}  // namespace tessaly
