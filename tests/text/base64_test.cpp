/*
 * Pins how the Base64 decoder treats blanks, line breaks, padding and missing characters, and
 * checks the encoder against standard vectors and by decoding its output back. Small cases are
 * spelled out in a table; for large inputs PlainDecode, which applies one rule at a time, supplies
 * the expected bytes. EdgeInputs feeds both decoders, once without an event processor and once
 * with one installed. The processor is shared state: each test that sets it clears it again, or
 * later tests would run with it.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include <atomic>

#include "text/base64.h"
#include "text/events.h"
#include "text/gbk_literal.h"
#include "text/text_ops.h"

namespace tessaly {
namespace {

struct Base64Case {
  // Also the suffix of the test's name, so letters and digits only and different in each row.
  const char* name;
  Text encoded;
  Bytes decoded;
};

void PrintTo(const Base64Case& row, std::ostream* out) { *out << row.name; }

class DecodeBase64Test : public ::testing::TestWithParam<Base64Case> {};

TEST_P(DecodeBase64Test, DecodesByGroups) {
  EXPECT_EQ(DecodeBase64(GetParam().encoded), GetParam().decoded);
}

// A "=" in the last group drops bytes, but missing characters count as zero and drop none: "QUJ"
// gives slots 16, 20, 9, 0 and so 0x41, 0x42, 0x40. In loneCrStays the CR starts a group, "\rRA=",
// that decodes to three zeros, and the "=" left over forms a last group that yields nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeBase64Test,
    ::testing::Values(Base64Case{"complete", "QUJD", Bytes({'A', 'B', 'C'})},
                      Base64Case{"onePad", "QUI=", Bytes({'A', 'B'})},
                      Base64Case{"twoPads", "QQ==", Bytes({'A'})},
                      Base64Case{"twoGroups", "QUJDRA==", Bytes({'A', 'B', 'C', 'D'})},
                      Base64Case{"blankInside", "QU JD", Bytes({'A', 'B', 'C'})},
                      Base64Case{"crLfInside", "QUJD\r\nRA==", Bytes({'A', 'B', 'C', 'D'})},
                      Base64Case{"unpaddedSix", "QUJDRA", Bytes({'A', 'B', 'C', 'D', 0, 0})},
                      Base64Case{"unpaddedThree", "QUJ", Bytes({'A', 'B', 0x40})},
                      Base64Case{"empty", "", Bytes()}, Base64Case{"blanksOnly", "   ", Bytes()},
                      Base64Case{"endsAtFirstPosition", "QUJDQ===", Bytes({'A', 'B', 'C'})},
                      Base64Case{"lastGroupAllPad", "Q===", Bytes()},
                      Base64Case{"lowerCaseDiffers", "qujd", Bytes({0xAA, 0xE8, 0xDD})},
                      Base64Case{"earlyEndMidTextKeepsThreeBytes", "QQ==QUJD",
                                 Bytes({'A', 0, 0, 'A', 'B', 'C'})},
                      Base64Case{"loneCrStays", "QUJD\rRA==", Bytes({'A', 'B', 'C', 0, 0, 0})}),
    [](const auto& info) { return info.param.name; });

TEST(DecodeBase64, FullWidthBlanksAreRemoved) {
  const Text encoded = ConcatText(Text("QU"), GbkLiteral("　"), Text("JD"));
  EXPECT_EQ(DecodeBase64(encoded), Bytes({'A', 'B', 'C'}));
}

TEST(DecodeBase64, ProcessesEventsOncePerGroup) {
  // Static, so the lambda needs no capture; set to 0 below because a repeated run in the same
  // process keeps the old count.
  static std::atomic<int> calls{0};
  calls = 0;
  SetEventProcessor([] { ++calls; });
  DecodeBase64("QUJDRA==QQ");
  SetEventProcessor(nullptr);
  // Ten characters make groups of 4, 4 and 2; the incomplete one counts too.
  EXPECT_EQ(calls.load(), 3);
}

TEST(DecodeBase64, ThreadsWithoutTheEventLoopProcessNoEvents) {
  static std::atomic<int> calls{0};
  calls = 0;
  SetEventProcessor([] { ++calls; });
  // Joined before the processor is removed, so the whole decoding happens while one is installed.
  std::thread([] { DecodeBase64("QUJDRA==QQ"); }).join();
  SetEventProcessor(nullptr);
  EXPECT_EQ(calls.load(), 0);
}

// RFC 4648's vectors, bytes above 0x7F (as a GBK address holds) and the
// last alphabet letters, which only such bytes reach.
TEST(EncodeBase64, MeetsTheStandardVectors) {
  const struct {
    std::string bytes;
    std::string encoded;
  } rows[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xFF\xFE\xFD", "//79"},
      {"\xFB\xEF", "++8="},
      {std::string("\0\0\0", 3), "AAAA"},
      {"\xD6\xD0\xCE\xC4", "1tDOxA=="},
  };
  for (const auto& row : rows) EXPECT_EQ(EncodeBase64(row.bytes), row.encoded) << row.encoded;
}

TEST(EncodeBase64, DecodesBackToTheSameBytes) {
  std::mt19937 random(7);
  for (int size = 0; size < 40; ++size) {
    std::string bytes;
    for (int i = 0; i < size; ++i) bytes += static_cast<char>(random() & 0xFF);
    EXPECT_EQ(DecodeBase64(Text(EncodeBase64(bytes))).view(), bytes) << size;
  }
}

// The decoding rules written out plainly, one rule after another, as the
// independent expectation for the chunked and table-driven decoder.
std::string PlainDecode(std::string_view in) {
  std::string noBlanks;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const auto byte = static_cast<unsigned char>(in[i]);
    // A pair moves as one unit, so its second byte is not mistaken for a blank.
    if (byte >= 0x80 && i + 1 < in.size()) {  // one double-byte character
      if (!(byte == 0xA1 && static_cast<unsigned char>(in[i + 1]) == 0xA1))
        noBlanks.append(in.substr(i, 2));
      ++i;
    } else if (byte != ' ') {
      noBlanks.push_back(static_cast<char>(byte));
    }
  }
  // Line breaks go after the blanks, so "\r \n" has become CR LF by now and is removed as well.
  std::string clean;
  for (std::size_t i = 0; i < noBlanks.size(); ++i) {
    const auto byte = static_cast<unsigned char>(noBlanks[i]);
    if (byte >= 0x80 && i + 1 < noBlanks.size()) {
      clean.append(noBlanks.substr(i++, 2));
    } else if (byte == '\r' && i + 1 < noBlanks.size() && noBlanks[i + 1] == '\n') {
      ++i;
    } else {
      clean.push_back(static_cast<char>(byte));
    }
  }
  const std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Position, counted from 1, of the character that ended the latest group early; 5 when none did.
  int lastEnd = 5;
  for (std::size_t g = 0; g < clean.size(); g += 4) {
    int slot[4] = {0, 0, 0, 0};
    lastEnd = 5;
    for (std::size_t k = 0; k < 4 && g + k < clean.size(); ++k) {
      const std::size_t value = alphabet.find(clean[g + k]);
      if (value == std::string_view::npos) {
        lastEnd = static_cast<int>(k) + 1;
        break;
      }
      slot[k] = static_cast<int>(value);
    }
    // "QUI=" gives slots 16, 20, 8, 0: 16*4 | 1 is 65, (20*16 | 2) % 256 is 66, and the third
    // byte, 0, is dropped below.
    out.push_back(static_cast<char>((slot[0] * 4 | slot[1] / 16) % 256));
    out.push_back(static_cast<char>((slot[1] * 16 | slot[2] / 4) % 256));
    out.push_back(static_cast<char>((slot[2] * 64 | slot[3]) % 256));
  }
  // An end at 4 drops one byte, at 3 two, at 2 three. An end at 1 would give 4, more than the
  // group wrote, so it also drops 3.
  if (lastEnd <= 4) out.resize(out.size() - (lastEnd == 1 ? 3 : 5 - lastEnd));
  return out;
}

// Inputs made to sit on the decoder's edges: its 64 KiB chunks, a CR LF or a
// full-width blank split across a chunk edge, groups that end early just
// before an edge or at the very end, and random mixtures of all of these.
std::vector<std::pair<std::string, std::string>> EdgeInputs() {
  constexpr std::size_t kChunk = 64 * 1024;
  const std::string body(kChunk + 8, 'Q');
  std::vector<std::pair<std::string, std::string>> inputs;
  // The four edges leave remainders 2, 3, 0 and 1 modulo 4, so the inserted bytes meet each
  // position in a group.
  for (const std::size_t edge : {kChunk - 2, kChunk - 1, kChunk, kChunk + 1}) {
    const std::string at = std::to_string(edge);
    // With edge at 65536 the CR is byte 65535, the last of the first chunk, and the LF opens the
    // second.
    inputs.push_back({"crLfAcross" + at, body.substr(0, edge - 1) + "\r\n" + body});
    inputs.push_back({"loneCrAt" + at, body.substr(0, edge - 1) + "\r" + body});
    inputs.push_back({"crBlankLfAt" + at, body.substr(0, edge - 1) + "\r \n" + body});
    inputs.push_back({"fullWidthBlankAt" + at, body.substr(0, edge - 1) + "\xA1\xA1" + body});
    inputs.push_back({"padBeforeEdge" + at, body.substr(0, edge - 2) + "==" + body});
    inputs.push_back({"endsEarlyAtEnd" + at, body.substr(0, edge) + "Q="});
    inputs.push_back({"unpaddedEnd" + at, body.substr(0, edge) + "QU"});
  }
  std::mt19937 random(5);
  const std::string pieces[] = {"QUJD",     "=",        "\r", "\n", " ",
                                "\xA1\xA1", "\xD6\xD0", "\t", "*",  "ab"};
  for (int n = 0; n < 40; ++n) {
    std::string input;
    const std::size_t size = random() % (3 * kChunk);
    while (input.size() < size) input += pieces[random() % std::size(pieces)];
    // The seed is fixed, so a name such as random7 means the same input in each run.
    inputs.push_back({"random" + std::to_string(n), input});
  }
  return inputs;
}

TEST(DecodeBase64, AgreesWithThePlainRulesAtEveryEdge) {
  for (const auto& [name, input] : EdgeInputs()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(DecodeBase64(Text(input)).view(), PlainDecode(input));
  }
}

TEST(DecodeBase64, AgreesWithThePlainRulesOnTheEventLoopThread) {
  // The thread with the event loop takes the group-by-group path.
  SetEventProcessor([] {});
  for (const auto& [name, input] : EdgeInputs()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(DecodeBase64(Text(input)).view(), PlainDecode(input));
  }
  SetEventProcessor(nullptr);
}

}  // namespace
}  // namespace tessaly
