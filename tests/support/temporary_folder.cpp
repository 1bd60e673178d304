/*
 * Makes a uniquely named folder with mkdtemp on construction and deletes its whole tree on
 * destruction.
 */
#include "tests/support/temporary_folder.h"

#include <stdlib.h>

#include <string>
#include <system_error>

namespace tessaly::testing {

TemporaryFolder::TemporaryFolder() {
  // mkdtemp replaces the six X characters in place, so it needs a writable buffer.
  std::string pattern = (std::filesystem::temp_directory_path() / "tessaly-XXXXXX").string();
  if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

}  // namespace tessaly::testing
