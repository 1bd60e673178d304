#include "handoff/aria2_input_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "demo/storage_host.h"
#include "tests/handoff/demo_retrieval.h"
#include "tests/support/child_process.h"
#include "tests/support/file_contents.h"
#include "tests/support/temporary_folder.h"

namespace tessaly {
namespace {

using testing::FileContents;
using testing::RunShell;
using testing::TemporaryFolder;
namespace fs = std::filesystem;

constexpr std::chrono::seconds kLongestRun(60);

// A real aria2c reads the saved file once and fetches every entry in it, over
// loopback http only.
class InputFileTest : public testing::DemoRetrieval {
 protected:
  // The records the queue keeps for resolved pages: taken at resolve time,
  // with the session the store held then.
  void Queue(const std::string& fileId) {
    Resolve(fileId);
    const auto record = HandoffRecordFor(AddressBox::plain, state.Get(Field::plainAddress),
                                         AddressSource::retrieval, pageUrl);
    ASSERT_TRUE(record.has_value());
    ASSERT_FALSE(record->cookies.empty());
    records.push_back(*record);
  }

  Aria2InputSave SaveAndFetch() {
    const fs::path file = folder.Path() / "input.txt";
    const Aria2InputSave save = SaveAria2InputFile(file.string(), records);
    const std::string dir = (folder.Path() / "downloads").string();
    const std::string command =
        "aria2c --no-conf=true --disable-ipv6=true --max-tries=1 "
        "--console-log-level=warn --summary-interval=0 "
        "--file-allocation=none -d '" +
        dir + "' -i '" + file.string() + "' > '" + (folder.Path() / "log").string() + "' 2>&1";
    const int status = RunShell(command, {.environment = {"PATH=/usr/bin:/bin"}}, kLongestRun);
    EXPECT_EQ(status, 0) << FileContents(folder.Path() / "log") << FileContents(file);
    return save;
  }

  std::string Saved(const std::string& fileId) const {
    return FileContents(folder.Path() / "downloads" / SavedName(fileId));
  }

  std::string Session(const std::string& fileId) const {
    return "PHPSESSID=" + service.SolvedSession(fileId);
  }

  std::vector<HandoffRecord> records;
  TemporaryFolder folder;
};

TEST_F(InputFileTest, EveryFileArrivesWithItsCookieAndTheFileIsTheOwnersAlone) {
  for (const std::string fileId : {"1001", "1004"}) Queue(fileId);
  const Aria2InputSave save = SaveAndFetch();
  EXPECT_EQ(save.error, "");
  EXPECT_EQ(save.written, 2u);
  EXPECT_TRUE(save.leftOut.empty());

  struct stat info {};
  ASSERT_EQ(::stat((folder.Path() / "input.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);

  for (const std::string fileId : {"1001", "1004"}) {
    SCOPED_TRACE(fileId);
    EXPECT_TRUE(Saved(fileId) == Content(fileId));
  }
  // One store, one session for both pages, as in the window.
  ASSERT_EQ(Session("1001"), Session("1004"));
  int withFile = 0;
  for (const demo::DownloadRequest& request : service.DownloadRequests()) {
    if (request.status != 200) continue;
    ++withFile;
    EXPECT_EQ(request.cookie.substr(0, request.cookie.find(';')), Session("1001"));
    EXPECT_FALSE(request.referer.empty());
  }
  EXPECT_GE(withFile, 2);
}

// The download address answers 302 to a storage host on 127.0.0.2, another
// host to every cookie store: the file names the storage host's address, so
// aria2 never carries the service's session there.
TEST_F(InputFileTest, ARedirectToAnotherHostTakesNoCookieThere) {
  demo::StorageHost storage;
  ASSERT_TRUE(storage.Start());
  service.SetDownloadsMovedTo(storage.Origin());
  Queue("1002");
  const Aria2InputSave save = SaveAndFetch();
  EXPECT_EQ(save.error, "");
  EXPECT_EQ(save.written, 1u);
  EXPECT_TRUE(Saved("1002") == Content("1002"));

  const std::string text = FileContents(folder.Path() / "input.txt");
  EXPECT_EQ(text.rfind(storage.Origin(), 0), 0u) << text;
  EXPECT_EQ(text.find("Cookie"), std::string::npos) << text;
  EXPECT_EQ(text.find(service.SolvedSession("1002")), std::string::npos) << text;
  // The name the page gave, not the storage host's.
  EXPECT_NE(text.find("\n  out=" + SavedName("1002") + "\n"), std::string::npos) << text;

  const auto atStorage = storage.Requests();
  ASSERT_FALSE(atStorage.empty());
  EXPECT_EQ(atStorage.back().status, 200);
  for (const demo::DownloadRequest& request : atStorage) EXPECT_EQ(request.cookie, "");
  // Only the chain's ask reached the service: with the session, answered 302.
  const auto atService = service.DownloadRequests();
  ASSERT_EQ(atService.size(), 1u);
  EXPECT_EQ(atService.back().status, 302);
  EXPECT_EQ(atService.back().cookie.substr(0, atService.back().cookie.find(';')), Session("1002"));
}

TEST(InputFileWrite, AnUnwritableFolderSaysSoAndLeavesNothing) {
  TemporaryFolder folder;
  const fs::path missing = folder.Path() / "no-such-folder" / "input.txt";
  EXPECT_NE(WriteAria2InputFile(missing.string(), "http://h/a\n"), "");
  EXPECT_FALSE(fs::exists(missing));
}

}  // namespace
}  // namespace tessaly
