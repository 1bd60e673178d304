#include <gtest/gtest.h>
#include <stdlib.h>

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
