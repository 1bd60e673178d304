#include <gtest/gtest.h>
#include <stdlib.h>

#include <utility>
#include <vector>

#include "workflow/settings.h"

namespace tessaly {
namespace {

// Each setting is its compiled default unless its variable is set and not
// empty; a change after the read does not reach the value already read.
TEST(Settings, DefaultsGiveWayToTheEnvironmentOnceAtTheRead) {
  for (const char* name : {"TESSALY_SERVICE_HOST", "TESSALY_ARIA2_RPC", "TESSALY_ARIA2_SECRET"})
    unsetenv(name);
  setenv("TESSALY_SERVICE_HOST", "files.test:8080", 1);
  setenv("TESSALY_ARIA2_SECRET", "s3cret", 1);
  setenv("TESSALY_DOWNLOAD_DIR", "", 1);
  const Settings read = ReadSettings();
  setenv("TESSALY_SERVICE_HOST", "later.test", 1);
  for (const char* name : {"TESSALY_SERVICE_HOST", "TESSALY_ARIA2_SECRET", "TESSALY_DOWNLOAD_DIR"})
    unsetenv(name);

  EXPECT_EQ(read.serviceHost, Text("files.test:8080"));
  EXPECT_EQ(read.aria2Secret, Text("s3cret"));
  EXPECT_EQ(read.aria2Rpc, Text("http://127.0.0.1:6800/jsonrpc"));
  EXPECT_EQ(read.downloadDir, Text());
  EXPECT_EQ(read.homePage, Text("http://127.0.0.1:8765/tessaly"));
  EXPECT_EQ(DefaultSettings().serviceHost, Text("127.0.0.1:8765"));
}

// The environment over the stored value over the compiled default, setting
// by setting; sending as each file resolves follows a named daemon.
struct PrecedenceCase {
  const char* name;
  StoredSettings stored;
  std::vector<std::pair<const char*, const char*>> variables;
  const char* aria2Rpc;
  const char* downloadDir;
  bool sendAsResolved;
  bool watchClipboard;
  bool rpcFromEnvironment;
};

void PrintTo(const PrecedenceCase& row, std::ostream* out) { *out << row.name; }

class SettingsPrecedence : public ::testing::TestWithParam<PrecedenceCase> {};

TEST_P(SettingsPrecedence, EnvironmentOverStoredOverDefault) {
  const PrecedenceCase& row = GetParam();
  constexpr const char* kNames[] = {"TESSALY_ARIA2_RPC", "TESSALY_DOWNLOAD_DIR",
                                    "TESSALY_SEND_AS_RESOLVED", "TESSALY_WATCH_CLIPBOARD"};
  for (const char* name : kNames) unsetenv(name);
  for (const auto& [name, value] : row.variables) setenv(name, value, 1);
  SettingOrigins origins;
  const Settings read = ReadSettings(row.stored, &origins);
  for (const char* name : kNames) unsetenv(name);
  EXPECT_EQ(read.aria2Rpc, Text(row.aria2Rpc));
  EXPECT_EQ(read.downloadDir, Text(row.downloadDir));
  EXPECT_EQ(read.sendAsResolved, row.sendAsResolved);
  EXPECT_EQ(read.watchClipboard, row.watchClipboard);
  EXPECT_EQ(origins.aria2Rpc, row.rpcFromEnvironment);
}

StoredSettings Stored(const char* rpc, const char* folder) {
  StoredSettings stored;
  if (rpc != nullptr) stored.aria2Rpc = rpc;
  if (folder != nullptr) stored.downloadDir = folder;
  return stored;
}

StoredSettings WithSwitches(StoredSettings stored, bool send, bool watch) {
  stored.sendAsResolved = send;
  stored.watchClipboard = watch;
  return stored;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsPrecedence,
    ::testing::Values(
        PrecedenceCase{
            "NothingGiven", {}, {}, "http://127.0.0.1:6800/jsonrpc", "", false, false, false},
        PrecedenceCase{"StoredOverDefault",
                       Stored("http://s:1/jsonrpc", "/s"),
                       {},
                       "http://s:1/jsonrpc",
                       "/s",
                       true,
                       false,
                       false},
        PrecedenceCase{"EmptyStoredIsNone",
                       Stored("", ""),
                       {},
                       "http://127.0.0.1:6800/jsonrpc",
                       "",
                       false,
                       false,
                       false},
        PrecedenceCase{
            "EnvironmentOverStored",
            Stored("http://s:1/jsonrpc", "/s"),
            {{"TESSALY_ARIA2_RPC", "http://e:2/jsonrpc"}, {"TESSALY_DOWNLOAD_DIR", "/e"}},
            "http://e:2/jsonrpc",
            "/e",
            true,
            false,
            true},
        PrecedenceCase{"AddressFromEnvironmentTurnsSendingOn",
                       {},
                       {{"TESSALY_ARIA2_RPC", "http://e:2/jsonrpc"}},
                       "http://e:2/jsonrpc",
                       "",
                       true,
                       false,
                       true},
        PrecedenceCase{"StoredSwitchesOverTheirDefaults",
                       WithSwitches(Stored("http://s:1/jsonrpc", nullptr), false, true),
                       {},
                       "http://s:1/jsonrpc",
                       "",
                       false,
                       true,
                       false},
        PrecedenceCase{"SwitchVariablesOverStored",
                       WithSwitches({}, true, true),
                       {{"TESSALY_SEND_AS_RESOLVED", "0"}, {"TESSALY_WATCH_CLIPBOARD", "yes"}},
                       "http://127.0.0.1:6800/jsonrpc",
                       "",
                       false,
                       false,
                       false},
        PrecedenceCase{"OneTurnsThemOn",
                       {},
                       {{"TESSALY_SEND_AS_RESOLVED", "1"}, {"TESSALY_WATCH_CLIPBOARD", "1"}},
                       "http://127.0.0.1:6800/jsonrpc",
                       "",
                       true,
                       true,
                       false}));

// Watching the clipboard is off unless the variable says exactly "1".
TEST(Settings, ClipboardIsWatchedOnlyWhenAskedForWithOne) {
  const struct {
    const char* value;  // null: unset
    bool watched;
  } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"yes", false}, {"1", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
    if (c.value == nullptr) {
      unsetenv("TESSALY_WATCH_CLIPBOARD");
    } else {
      setenv("TESSALY_WATCH_CLIPBOARD", c.value, 1);
    }
    EXPECT_EQ(ReadSettings().watchClipboard, c.watched);
  }
  unsetenv("TESSALY_WATCH_CLIPBOARD");
  EXPECT_FALSE(DefaultSettings().watchClipboard);
}

}  // namespace
}  // namespace tessaly
