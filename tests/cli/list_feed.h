#pragma once
// Feeds a long address list through a pipe into tessaly-cli, as
// `producer | tessaly-cli` does, and reads how much memory the program took.
// The peak is read from /proc while the program still runs (once it has
// answered every line, before its input ends): what wait4 reports for a
// child starts from the parent's own peak at the spawn, which is larger than
// the program's here. A program that reads the whole list before answering
// is measured when it has read it.

#include <cstddef>
#include <string>

namespace tessaly::cli::testing {

struct ListFeed {
  int exitCode = -1;         // -1 when it did not exit by itself
  long peakKiB = 0;          // the program's peak resident memory; 0 when unknown
  std::size_t errLines = 0;  // lines on standard error
};

// `lines` copies of `line`, each of which the program answers with one line on
// standard error (a bad address); standard output goes to /dev/null.
ListFeed FeedList(const std::string& line, std::size_t lines);

}  // namespace tessaly::cli::testing
