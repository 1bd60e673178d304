// The address list is outside input of any length: lines are read one at a
// time, results are kept only until they are printed in order, and a line that
// is no address fails alone.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/address_input.h"
#include "cli/resolve_address.h"
#include "tests/cli/list_feed.h"
#include "tests/support/time_scale.h"

namespace tessaly::cli::testing {
namespace {

using namespace std::string_literals;

struct ListLines {
  const char* name;
  std::string input;
  std::vector<std::string> addresses;
};

const std::string kOverLong = "http://x/file/" + std::string(100 * 1024, 'a');

const std::vector<ListLines> kListLines = {
    {"BlankAndCommentLinesSkipped",
     "\n\n \t \n# mine\n  #x\nhttp://a/file/1\n",
     {"http://a/file/1"}},
    {"CrLfLines",
     "http://a/file/1\r\nhttp://a/file/2\r\n\r\n",
     {"http://a/file/1", "http://a/file/2"}},
    {"NoFinalNewline",
     "http://a/file/1\n  http://a/file/2 ",
     {"http://a/file/1", "http://a/file/2"}},
    {"OnlyBlanksAtTheEnd", "http://a/file/1\n   ", {"http://a/file/1"}},
    {"Empty", "", {}},
    {"TabsAroundAndOnlyComments", "\t# a\n#\n\thttp://a/file/1\t\n", {"http://a/file/1"}},
    {"LoneCarriageReturns", "\r\n\r\r\nhttp://a/file/1\r", {"http://a/file/1"}},
    // Bytes that are no text and escape sequences are kept for the check to refuse.
    {"BytesThatAreNoText", "\xff\xfe\n\x1b[2J\n", {"\xff\xfe", "\x1b[2J"}},
    // Kept for the address check to refuse, with the lines around it read on.
    {"ZeroByteInALine", "a\0b\n\0\nhttp://a/file/2\n"s, {"a\0b"s, "\0"s, "http://a/file/2"}},
    // Cut one byte past the limit, so still too long, and the next line read.
    {"OverLongLine",
     kOverLong + "\nhttp://a/file/2\n",
     {kOverLong.substr(0, kMaxAddressBytes + 1), "http://a/file/2"}},
};

class AddressLines : public ::testing::TestWithParam<ListLines> {};

TEST_P(AddressLines, AreReadOneAtATime) {
  const ListLines& list = GetParam();
  std::string input = list.input;
  std::FILE* file = fmemopen(input.data(), input.size(), "rb");
  ASSERT_NE(file, nullptr);
  AddressReader reader(file);
  std::vector<std::string> addresses;
  while (std::optional<std::string> address = reader.Next()) {
    addresses.push_back(*address);
    ASSERT_LE(addresses.size(), list.addresses.size() + 1);
  }
  EXPECT_FALSE(reader.Failed());
  EXPECT_FALSE(reader.Next()) << "the end stays the end";
  std::fclose(file);
  EXPECT_EQ(addresses, list.addresses);
}

INSTANTIATE_TEST_SUITE_P(Cli, AddressLines, ::testing::ValuesIn(kListLines),
                         [](const auto& info) { return std::string(info.param.name); });

// Each line that is no address the service could serve is refused before
// anything is sent, with its reason; nothing here reaches the network.
struct BadAddress {
  const char* name;
  std::string address;
  const char* error;
};

void PrintTo(const BadAddress& row, std::ostream* out) { *out << row.name; }

class NeverAsked : public CaptchaSource {
 public:
  CaptchaAnswer Answer(const CaptchaQuestion&) override {
    ADD_FAILURE() << "a bad address got as far as a captcha";
    return {{}, "never asked", true};
  }
};

class AddressCheck : public ::testing::TestWithParam<BadAddress> {};

TEST_P(AddressCheck, RefusedBeforeAnythingIsSent) {
  NeverAsked answers;
  const AddressResult result =
      ResolveAddress(GetParam().address, {.serviceHost = Text("127.0.0.1:1")}, answers, {});
  EXPECT_EQ(result.status, AddressStatus::badAddress) << result.error;
  EXPECT_EQ(result.error, GetParam().error);
  EXPECT_TRUE(result.downloadPage.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cli, AddressCheck,
    ::testing::Values(
        BadAddress{"Blank", " \t ", "the page address is empty"},
        BadAddress{"BareWord", "not-an-address", "the page address names no host"},
        BadAddress{"BareWordWithPath", "files/file/1", "the page address names no host"},
        BadAddress{"Ftp", "ftp://h.example/file/1", "the page address is no http or https address"},
        BadAddress{"FileScheme", "FILE:///etc/passwd",
                   "the page address is no http or https address"},
        BadAddress{"NoHost", "http:///file/1", "the page address names no host"},
        BadAddress{"OnlyUserInfo", "http://user@/file/1", "the page address names no host"},
        BadAddress{"PortThatIsNone", "javascript:alert(1)", "the page address names no host"},
        BadAddress{"EmptyPort", "http://h.example:/file/1", "the page address names no host"},
        BadAddress{"SpaceInHost", "http://h .example/file/1", "the page address names no host"},
        BadAddress{"EscapeSequence", "\x1b]52;c;AAAA\x07", "the page address names no host"},
        BadAddress{"NoUtf8", "http://h.example/\xff", "the page address is not valid UTF-8"}),
    [](const auto& info) { return std::string(info.param.name); });

// Two million lines, each a bad address (a zero byte is no address): every
// one is answered on standard error, and memory stays where ten lines leave it.
TEST(AddressList, TwoMillionLinesFromAPipeKeepMemoryFlat) {
  const std::string line = "\0\n"s;
  const ListFeed few = FeedList(line, 10);
  ASSERT_EQ(few.exitCode, 1);
  EXPECT_EQ(few.errLines, 10u);
  ASSERT_GT(few.peakKiB, 0);

  const auto start = std::chrono::steady_clock::now();
  const ListFeed many = FeedList(line, 2'000'000);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(many.exitCode, 1);
  EXPECT_EQ(many.errLines, 2'000'000u);
  EXPECT_GT(many.peakKiB, 0);
  EXPECT_LT(many.peakKiB, few.peakKiB + 32 * 1024)
      << "ten lines: " << few.peakKiB << " KiB, two million: " << many.peakKiB << " KiB";
  EXPECT_LT(took, tessaly::testing::Scaled(std::chrono::seconds(60)));
}

}  // namespace
}  // namespace tessaly::cli::testing
