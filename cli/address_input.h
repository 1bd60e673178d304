#pragma once
// Page addresses from a file or standard input: one per line; blank lines and
// lines starting with '#' are skipped. The list may be of any length, so it is
// read one line at a time, as the batch asks for the next address.

#include <cstdio>
#include <optional>
#include <string>

namespace tessaly::cli {

class AddressReader {
 public:
  explicit AddressReader(std::FILE* input) : input_(input) {}

  // The next address, or none at the end of the input or when reading failed
  // (then Failed() says so). A line is kept only up to one byte more than the
  // longest address accepted, so an endless line cannot fill the memory and a
  // longer one is still refused as too long; any other bytes, a zero byte
  // too, are kept for the address check to refuse.
  std::optional<std::string> Next();
  bool Failed() const { return failed_; }

 private:
  std::FILE* input_;
  bool failed_ = false;
};

}  // namespace tessaly::cli
