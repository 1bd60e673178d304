#pragma once
// A fresh folder under the system's temporary one, for a test's files.

#include <filesystem>

namespace tessaly::testing {

// Removed, with everything in it, with the value. The path is empty when no
// folder could be made.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace tessaly::testing
