#pragma once
// A whole file's bytes, for tests that check what a download left on disk.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tessaly::testing {

// Empty when the file cannot be read.
inline std::string FileContents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace tessaly::testing
