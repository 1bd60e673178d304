/*
 * Exercises the byte-array helpers: lengths and cuts, reading numbers and text out of bytes,
 * copying to and from raw memory, and writing to a file. The memory and file tests check results
 * outside the helpers, in a plain buffer and through a separate stream reader. The file test works
 * in its own folder, which it removes at the end.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "text/bytes_ops.h"

namespace tessaly {
namespace {

TEST(BytesOps, LengthsAndCuts) {
  EXPECT_EQ(BytesLength(Bytes()), 0);
  EXPECT_EQ(BytesLength(Bytes({0, 0, 1})), 3);
  EXPECT_EQ(BytesLeft(Bytes({1, 2, 3}), 9), Bytes({1, 2, 3}));
  EXPECT_EQ(BytesLeft(Bytes({1, 2, 3}), 0), Bytes());
  EXPECT_EQ(BlankBytes(0), Bytes());
  EXPECT_EQ(BlankBytes(2), Bytes({0, 0}));
  EXPECT_EQ(ConcatBytes(Bytes({1}), Bytes(), Bytes({0, 2})), Bytes({1, 0, 2}));
  EXPECT_TRUE(BytesEquals(Bytes(), Bytes()));
  EXPECT_FALSE(BytesEquals(Bytes({0}), Bytes()));
}

// Integers are read low byte first and missing high bytes count as zero: 0x01, 0x02 gives 1 + 2 *
// 256 = 513. Positions start at 1, and one outside the array, such as 0 or 2 for a single byte,
// gives 0 or empty text. Text stops at the first zero byte.
TEST(BytesOps, ReadValueFromBytes) {
  EXPECT_EQ(ReadValueFromBytes<ValueKind::Int32>(Bytes({0x01, 0x02})), 513);
  EXPECT_EQ(ReadValueFromBytes<ValueKind::Int32>(Bytes({0xFF, 0xFF, 0xFF, 0xFF})), -1);
  EXPECT_EQ(ReadValueFromBytes<ValueKind::Int32>(Bytes({9, 1, 0, 0, 0}), 2), 1);
  EXPECT_EQ(ReadValueFromBytes<ValueKind::Int32>(Bytes({1}), 0), 0);
  EXPECT_EQ(ReadValueFromBytes<ValueKind::Int32>(Bytes({1}), 2), 0);
  EXPECT_EQ(ReadValueFromBytes<ValueKind::Text>(Bytes({0x61, 0x62, 0x00, 0x63})), "ab");
  EXPECT_EQ(ReadValueFromBytes<ValueKind::Text>(Bytes({0x61, 0x62, 0x00, 0x63}), 4), "c");
  EXPECT_EQ(ReadValueFromBytes<ValueKind::Text>(Bytes({0x61}), 2), "");
}

TEST(BytesOps, MemoryRoundTrip) {
  char buffer[4] = {'x', 'x', 'x', 'x'};
  // The limit of 2 leaves the third byte of the source uncopied; without a limit, as below, the
  // whole array is copied.
  CopyBytesToMemory(Bytes({'a', 'b', 'c'}), buffer, 2);
  EXPECT_EQ(std::string(buffer, 4), "abxx");
  CopyBytesToMemory(Bytes({'1', '2', '3'}), buffer);
  EXPECT_EQ(std::string(buffer, 4), "123x");
  EXPECT_EQ(BytesFromMemory(buffer, 3), Bytes({'1', '2', '3'}));
  EXPECT_EQ(BytesFromMemory(buffer, 0), Bytes());
}

// Returns an empty string both for an empty file and for one that cannot be opened.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

TEST(BytesOps, WriteBytesToFile) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("tessaly-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto file = dir / " leading blank.bin";
  ASSERT_TRUE(WriteBytesToFile(Text(file.string()), Bytes({'a', 0}), Bytes({'b'})));
  // The explicit length is needed because a plain literal would end at its zero byte.
  EXPECT_EQ(ReadFile(file), std::string("a\0b", 3));
  // An existing file is emptied first.
  ASSERT_TRUE(WriteBytesToFile(Text(file.string()), Bytes({'z'})));
  EXPECT_EQ(ReadFile(file), "z");
  EXPECT_FALSE(WriteBytesToFile(Text(), Bytes({'z'})));
  EXPECT_FALSE(WriteBytesToFile(Text((dir / "missing" / "x").string()), Bytes({'z'})));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tessaly
