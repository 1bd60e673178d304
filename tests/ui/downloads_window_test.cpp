// The address boxes' hand-off entries and the downloads window, against the
// demo service and a real aria2c daemon that each test starts itself.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "demo/demo_files.h"
#include "demo/demo_service.h"
#include "tests/support/aria2_daemon.h"
#include "tests/support/file_contents.h"
#include "tests/ui/resolve_in_window.h"
#include "tests/ui/ui_test_support.h"
#include "ui/tessaly_window.h"
#include "web/cookie_store.h"
#include "workflow/control_names.h"

namespace tessaly {
namespace {

using testing::FileContents;

using namespace controls;
using testing::Find;
using testing::WaitUntil;
namespace fs = std::filesystem;

// Entry compares captions whole, so rewording a menu entry makes it return nullptr until the text
// here is changed too.
const char* const kSend = "发送到 aria2";
const char* const kCopyCurl = "复制 curl 命令";
const char* const kHandoffEntries[] = {kCopyCurl, "复制 wget 命令", "复制 aria2c 命令", kSend};

class DownloadsTest : public ::testing::Test {
 protected:
  // The service starts first because Open reads its host. The cookie store is shared by the whole
  // process, so clearing it keeps one test's session from reaching the next. The daemon is not
  // started here, as some tests need it absent.
  void SetUp() override {
    ASSERT_TRUE(service.Start());
    ClearCookieStore();
  }

  // The download folder is the daemon's directory even when no daemon runs, so the settings differ
  // between tests only in the RPC address and the secret.
  void Open(const std::string& rpcUrl, const std::string& secret) {
    Settings settings = testing::SettingsFor(service.Host());
    settings.aria2Rpc = Text(rpcUrl);
    settings.aria2Secret = Text(secret);
    settings.downloadDir = Text(daemon.Directory().string());
    program = std::make_unique<TessalyWindow>(settings, [this] { ++programEnded; });
    program->Window().show();
  }
  // The daemon has to run before Open, which takes the RPC address and the secret from it.
  void OpenOnDaemon() {
    ASSERT_TRUE(daemon.Start());
    Open(daemon.RpcUrl(), daemon.Secret());
  }

  // Pastes the page address, asks for the captcha, types what the service
  // drew and asks for the addresses, as the user does.
  void Resolve(const std::string& fileId) {
    testing::ResolveInWindow(program->Window(), service, fileId);
  }

  // The entry of the box's menu with this caption; the menu stays alive with the test.
  QAction* Entry(std::string_view box, const char* caption) {
    // The menu is built at the moment of the call, so an entry's enabled state belongs to that
    // moment: after the boxes change, call Entry again. The vector may move its unique_ptrs as it
    // grows, but the menus stay where they are, and entries returned earlier remain valid.
    menus.emplace_back(program->Window().AddressMenu(box));
    for (QAction* action : menus.back()->actions())
      if (action->text() == QString::fromUtf8(caption)) return action;
    return nullptr;
  }

  DownloadsWindow* Downloads() { return program->Handoff().Downloads(); }
  // Reads row 0 only, which is enough while each test sends a single file.
  QString State() { return Downloads()->CellText(0, DownloadsWindow::kState); }

  static const demo::DemoFile& File(const std::string& id) { return *demo::FindDemoFile(id); }

  // Members are destroyed in reverse order: the menus go before the window, and the window before
  // the counter its callback increments, the daemon and the service it talks to. Keep this order
  // when adding a member.
  demo::DemoService service;
  testing::Aria2Daemon daemon;
  std::atomic<int> programEnded{0};
  std::unique_ptr<TessalyWindow> program;
  std::vector<std::unique_ptr<QMenu>> menus;
};

TEST_F(DownloadsTest, EntriesFollowTheBoxAndKeepTheUsualEditEntries) {
  // No entry is triggered in this test, so the RPC address only has to be filled in.
  Open("http://127.0.0.1:1/jsonrpc", "");
  QAction* before = Entry(kPlainBox, kSend);
  ASSERT_NE(before, nullptr);
  EXPECT_FALSE(before->isEnabled());             // empty box
  // The hand-off captions make four entries, so more than six means that at least three others are
  // in the menu.
  EXPECT_GT(menus.back()->actions().size(), 6);  // the edit entries come first

  Resolve("1001");
  for (std::string_view box : {kPlainBox, kThunderBox, kFlashgetBox})
    for (const char* caption : kHandoffEntries) {
      QAction* entry = Entry(box, caption);
      ASSERT_NE(entry, nullptr) << caption;
      EXPECT_TRUE(entry->isEnabled()) << box << " " << caption;
    }
  // A new captcha clears the boxes: nothing to hand on, though the state keeps the address.
  Find<QPushButton>(program->Window(), kGetCaptchaButton)->click();
  EXPECT_FALSE(Entry(kThunderBox, kSend)->isEnabled());
}

TEST_F(DownloadsTest, SentFileArrivesWithItsBytesAndTheWindowFollowsIt) {
  OpenOnDaemon();
  Resolve("1002");
  Entry(kThunderBox, kSend)->trigger();
  ASSERT_NE(Downloads(), nullptr);
  // Checked without waiting: the window has to show during the trigger itself, while the row may
  // come later.
  EXPECT_TRUE(Downloads()->isVisible());
  // The row comes once the address was asked where it leads.
  ASSERT_TRUE(WaitUntil([&] { return Downloads()->RowCount() == 1; }));
  // The state and the status line are put into the message only on failure, and they tell a slow
  // download from a refused one.
  ASSERT_TRUE(
      WaitUntil([&] { return State() == QString::fromUtf8("完成"); }, std::chrono::seconds(30)))
      << State().toStdString() << " / " << Downloads()->StatusLine().toStdString();
  const demo::DemoFile& file = File("1002");
  EXPECT_EQ(Downloads()->CellText(0, DownloadsWindow::kName), QString::fromStdString(file.name));
  EXPECT_EQ(Downloads()->Progress(0), 100);
  EXPECT_FALSE(Downloads()->CellText(0, DownloadsWindow::kSize).isEmpty());
  EXPECT_EQ(FileContents(daemon.Directory() / file.name), demo::FileContent(file, 0, file.size));
  // The service saw the session's cookie and the download page as Referer.
  const auto requests = service.DownloadRequests();
  ASSERT_FALSE(requests.empty());
  // Integer division accepts any 2xx: 200 for a whole file and 206 for a range both give 2.
  EXPECT_EQ(requests.back().status / 100, 2);
  EXPECT_EQ(requests.back().referer, "http://" + service.Host() + "/file/1002");
}

TEST_F(DownloadsTest, CopiedCurlCommandFetchesTheFile) {
  Open("http://127.0.0.1:1/jsonrpc", "");
  Resolve("1004");  // a name with quotes, $(...) and backquotes
  Entry(kPlainBox, kCopyCurl)->trigger();
  const QString command = QGuiApplication::clipboard()->text();
  // This is fatal because the clipboard text goes to a real shell below, and anything but a curl
  // command must not get there.
  ASSERT_TRUE(command.startsWith(QStringLiteral("curl ")));
  const testing::TemporaryFolder folder;
  // The shell enters the temporary folder first, so a relative output name lands there. With "&&"
  // the exit status is 0 only if both the cd and the command succeed.
  const std::string line =
      "cd '" + folder.Path().string() + "' && " + command.toStdString() + " 2>/dev/null";
  EXPECT_EQ(std::system(line.c_str()), 0);
  const demo::DemoFile& file = File("1004");
  std::string saved = file.name;  // saved with no "$", which aria2 would expand
  std::replace(saved.begin(), saved.end(), '$', '_');
  EXPECT_EQ(FileContents(folder.Path() / saved), demo::FileContent(file, 0, file.size));
  // Exactly one entry: a name the shell had split or expanded could leave a second file beside the
  // expected one.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
}

struct RefusalCase {
  const char* name;
  bool daemonRuns;
  bool rightSecret;
  const char* said;  // part of the status line
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RefusalCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const RefusalCase& row, std::ostream* out) { *out << row.name; }

class DownloadsRefusalTest : public DownloadsTest,
                             public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(DownloadsRefusalTest, SaysWhyInOneLineAndNeverShowsTheSecret) {
  const RefusalCase& c = GetParam();
  if (c.daemonRuns) {
    ASSERT_TRUE(daemon.Start());
  }
  // With no daemon the address names a port just found free, so the connection is refused rather
  // than answered by some other program.
  const std::string rpc =
      c.daemonRuns ? daemon.RpcUrl()
                   : "http://127.0.0.1:" + std::to_string(testing::FreeLoopbackPort()) + "/jsonrpc";
  // The random part makes the wrong secret a text that would not turn up in the status line by
  // chance, so the search for it below means something.
  const std::string secret = c.rightSecret ? daemon.Secret() : "wrong-" + testing::RandomHex(8);
  Open(rpc, secret);
  Resolve("1001");
  Entry(kPlainBox, kSend)->trigger();
  ASSERT_TRUE(
      WaitUntil([&] { return !Downloads()->StatusLine().isEmpty(); }, std::chrono::seconds(15)));
  const std::string line = Downloads()->StatusLine().toStdString();
  EXPECT_NE(line.find(c.said), std::string::npos) << line;
  EXPECT_EQ(line.find(secret), std::string::npos);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  // The row stays in the list after a refusal and carries the failure as its state.
  EXPECT_EQ(State(), QString::fromUtf8("没有交给 aria2"));
}

// The last argument turns the case name into the test's suffix, so names must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, DownloadsRefusalTest,
                         ::testing::Values(RefusalCase{"noDaemon", false, false, "连不上 aria2"},
                                           RefusalCase{"wrongSecret", true, false, "Unauthorized"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(DownloadsTest, DaemonStoppedMidDownloadIsSaidAndTheWindowStillClosesAtOnce) {
  OpenOnDaemon();
  service.SetPiecePause(std::chrono::milliseconds(100));  // about 6 s for the file
  Resolve("1003");
  Entry(kPlainBox, kSend)->trigger();
  // Progress above 0 proves that the transfer has begun, so the kill really falls in the middle of
  // it.
  ASSERT_TRUE(WaitUntil([&] { return Downloads()->Progress(0) > 0; }, std::chrono::seconds(15)));
  daemon.Kill();
  ASSERT_TRUE(
      WaitUntil([&] { return Downloads()->StatusLine().contains(QString::fromUtf8("连不上 aria2")); },
                std::chrono::seconds(15)));
  const auto start = std::chrono::steady_clock::now();
  // The callback must have run by the time close() returns, since the count is read with no wait.
  // The time limit shows that closing does not wait for the dead daemon to answer.
  program->Window().close();
  EXPECT_EQ(programEnded.load(), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            testing::Scaled(std::chrono::milliseconds(200)));
  service.SetPiecePause(std::chrono::milliseconds(0));
}

}  // namespace
}  // namespace tessaly
