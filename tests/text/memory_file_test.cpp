/*
 * Checks the in-memory files that are addressed by number: records of byte arrays, text lines, and
 * the behaviour of closed numbers. Each file has one position shared by reading and writing, so
 * the tests seek back to the start before reading what they wrote. The fixture opens a file for
 * each test and closes it afterwards; the last two tests manage their own.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "tests/support/bytes_literal.h"
#include "text/memory_file.h"

namespace tessaly {
namespace {

using testing::RawText;

// GoogleTest builds a new fixture object for each test, so no content or position carries over.
// TearDown also runs after a failed ASSERT, which closes the file in that case too.
class MemoryFileTest : public ::testing::Test {
 protected:
  void TearDown() override { CloseFile(file); }
  FileNumber file = OpenMemoryFile();
};

TEST_F(MemoryFileTest, RecordRoundTripKeepsEmptySlots) {
  const std::vector<Bytes> record = {
      Bytes({'h'}),        Bytes(), Bytes({0, 0}), Bytes(), Bytes(std::string(5000, 'x')),
      Bytes({0xD5, 0xE6}), Bytes()};
  ASSERT_TRUE(WriteData(file, record));
  ASSERT_TRUE(SeekToStart(file));
  // The size of the array tells ReadData how many values to read, so it must be set beforehand.
  std::vector<Bytes> back(7);
  ASSERT_TRUE(ReadData(file, back));
  EXPECT_EQ(back, record);
  EXPECT_TRUE(IsAtEnd(file));
}

// A read succeeds completely or changes nothing: with six values stored and seven requested,
// neither the array nor the position is touched.
TEST_F(MemoryFileTest, ShortReadLeavesArrayAndPosition) {
  ASSERT_TRUE(WriteData(file, std::vector<Bytes>(6, Bytes({'v'}))));
  SeekToStart(file);
  std::vector<Bytes> back(7, Bytes({'o', 'l', 'd'}));
  EXPECT_FALSE(ReadData(file, back));
  EXPECT_EQ(back, std::vector<Bytes>(7, Bytes({'o', 'l', 'd'})));
  // The position did not move: six values can still be read from the start.
  std::vector<Bytes> six(6);
  EXPECT_TRUE(ReadData(file, six));
  EXPECT_EQ(six[5], Bytes({'v'}));
}

// Writing does not cut off what lies behind the position. The new value is as long as the old
// first one, so the second is still found after it.
TEST_F(MemoryFileTest, WriteOverwritesFromStart) {
  WriteData(file, {Bytes({'a', 'a', 'a'}), Bytes({'b'})});
  SeekToStart(file);
  WriteData(file, {Bytes({'c', 'c', 'c'})});
  SeekToStart(file);
  std::vector<Bytes> back(2);
  ASSERT_TRUE(ReadData(file, back));
  EXPECT_EQ(back[0], Bytes({'c', 'c', 'c'}));
  EXPECT_EQ(back[1], Bytes({'b'}));
}

// One CR directly before the line feed, or at the end of the file, is dropped, while a CR inside a
// line stays. An empty line and a read at the end both return empty text, so only IsAtEnd tells
// them apart.
TEST_F(MemoryFileTest, ReadLineSplitsAtLineFeeds) {
  WriteText(file, "first\r\n\r\nmid\rdle\nlast\r");
  SeekToStart(file);
  EXPECT_EQ(ReadLine(file), "first");
  EXPECT_EQ(ReadLine(file), "");
  EXPECT_EQ(ReadLine(file), "mid\rdle");
  EXPECT_FALSE(IsAtEnd(file));
  EXPECT_EQ(ReadLine(file), "last");
  EXPECT_TRUE(IsAtEnd(file));
  EXPECT_EQ(ReadLine(file), "");
}

TEST_F(MemoryFileTest, ReadLineNeverEndsOnTrailByte) {
  // 0x81 0x0A is one double-byte character here, not a line end.
  WriteText(file, RawText({'a', 0x81, 0x0A, 'b', '\n', 'c'}));
  SeekToStart(file);
  EXPECT_EQ(ReadLine(file), RawText({'a', 0x81, 0x0A, 'b'}));
  EXPECT_EQ(ReadLine(file), "c");
}

TEST_F(MemoryFileTest, LineLoopAlwaysEnds) {
  // Bytes a header may hold, 0x1A and a trailing lead byte included.
  WriteText(file, RawText({'x', 0x1A, '\n', 0x1A, 0x1A, '\n', 0xB0}));
  SeekToStart(file);
  int lines = 0;
  // The limit of 10 makes the test fail rather than hang if the end is never reached.
  while (!IsAtEnd(file) && lines < 10) {
    ReadLine(file);
    ++lines;
  }
  EXPECT_EQ(lines, 3);
}

TEST(MemoryFile, ClosedNumbersDoNothing) {
  const FileNumber file = OpenMemoryFile();
  WriteText(file, "abc");
  CloseFile(file);
  // Closing a number a second time must be harmless.
  CloseFile(file);
  EXPECT_TRUE(IsAtEnd(file));
  EXPECT_EQ(ReadLine(file), "");
  EXPECT_FALSE(SeekToStart(file));
  EXPECT_FALSE(WriteText(file, "x"));
  std::vector<Bytes> values(1);
  EXPECT_FALSE(WriteData(file, values));
  EXPECT_FALSE(ReadData(file, values));
  EXPECT_FALSE(WriteText(0, "x"));
}

// Each number is closed at once, which would expose any reuse as a duplicate. Four threads with
// 500 files each must therefore leave 2000 distinct numbers, none of them 0, the value that stands
// for no file.
TEST(MemoryFile, NumbersAreNeverReusedAcrossThreads) {
  std::vector<std::vector<FileNumber>> perThread(4);
  std::vector<std::thread> threads;
  // Each thread fills only its own vector, and the outer one never grows, so no lock is needed.
  // The results are read only after all the joins.
  for (auto& numbers : perThread)
    threads.emplace_back([&numbers] {
      for (int i = 0; i < 500; ++i) {
        numbers.push_back(OpenMemoryFile());
        CloseFile(numbers.back());
      }
    });
  for (auto& thread : threads) thread.join();
  std::set<FileNumber> all;
  for (const auto& numbers : perThread) all.insert(numbers.begin(), numbers.end());
  EXPECT_EQ(all.size(), 2000u);
  EXPECT_EQ(all.count(0), 0u);
}

}  // namespace
}  // namespace tessaly
