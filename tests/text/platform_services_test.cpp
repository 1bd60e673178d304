/*
 * Checks registry reads that are served from plain files, and a millisecond clock. The fixture
 * points XDG_CONFIG_HOME at a temporary directory and removes it after each test. Store puts a
 * value below tessaly/registry, with the root and keys as directories and the value as a file, and
 * GetRegistryText finds it again by root number and backslash path.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "text/clock.h"
#include "text/registry_text.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

class RegistryTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's files.
    config = fs::temp_directory_path() / ("tessaly-registry-" + std::to_string(getpid()));
    fs::create_directories(config);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(config);
  }
  void Store(const fs::path& relative, const std::string& bytes) {
    const fs::path file = config / "tessaly/registry" / relative;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }
  fs::path config;
};

constexpr const char* kStartPage = "Software\\Microsoft\\Internet Explorer\\Main\\Start Page";

TEST_F(RegistryTextTest, ReadsValueUnderRoot) {
  // The length 18 is 13 bytes of address, the zero byte and 4 bytes of junk; the text read back
  // must end before the zero.
  Store("HKEY_CURRENT_USER/Software/Microsoft/Internet Explorer/Main/Start Page",
        std::string("http://start/\0junk", 18));
  EXPECT_EQ(GetRegistryText(3, kStartPage), "http://start/");
  EXPECT_EQ(GetRegistryText(9, kStartPage), "http://start/");  // any other root is the user's
  EXPECT_EQ(GetRegistryText(4, kStartPage), "");
}

TEST_F(RegistryTextTest, MapsEachRoot) {
  Store("HKEY_LOCAL_MACHINE/Key/Value", "machine");
  Store("HKEY_CLASSES_ROOT/Key/Value", "classes");
  Store("HKEY_USERS/RootValue", "users");
  EXPECT_EQ(GetRegistryText(4, "Key\\Value"), "machine");
  EXPECT_EQ(GetRegistryText(1, "Key\\Value"), "classes");
  EXPECT_EQ(GetRegistryText(5, "RootValue"), "users");
}

TEST_F(RegistryTextTest, MissingOrUnsafeGivesEmpty) {
  EXPECT_EQ(GetRegistryText(3, kStartPage), "");
  EXPECT_EQ(GetRegistryText(3, "Software"), "");  // a key, not a value
  Store("outside", "secret");
  // From HKEY_CURRENT_USER this path leads to the file just stored, so the empty answer shows a
  // refusal, not a missing file.
  EXPECT_EQ(GetRegistryText(3, "..\\outside"), "");
  EXPECT_EQ(GetRegistryText(3, ""), "");
}

TEST(Clock, UptimeMovesForward) {
  const std::int32_t before = GetUptimeMs();
  usleep(20000);
  // Wrapping subtraction, as every interval on this clock must be measured.
  const auto elapsed = static_cast<std::int32_t>(static_cast<std::uint32_t>(GetUptimeMs()) -
                                                 static_cast<std::uint32_t>(before));
  EXPECT_GE(elapsed, 20);
  EXPECT_LT(elapsed, 2000);
}

}  // namespace
}  // namespace tessaly
