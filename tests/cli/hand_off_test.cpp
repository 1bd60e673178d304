// tessaly-cli handing resolved files on: commands for a shell that fetch the
// file, and downloads in a real aria2 daemon followed until they end.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "demo/demo_files.h"
#include "demo/demo_service.h"
#include "demo/storage_host.h"
#include "tests/cli/cli_process.h"
#include "tests/cli/solver_service.h"
#include "tests/handoff/redirect_expectations.h"
#include "tests/support/aria2_daemon.h"
#include "tests/support/child_process.h"
#include "tests/support/file_contents.h"
#include "tests/support/time_scale.h"
#include "text/base64.h"

namespace tessaly::cli::testing {
namespace {

namespace fs = std::filesystem;
using tessaly::testing::Aria2Daemon;

// The name a file is saved under: its own, with no "$" (aria2 would expand "${...}").
std::string SavedName(const std::string& id) {
  std::string name = demo::FindDemoFile(id)->name;
  std::replace(name.begin(), name.end(), '$', '_');
  return name;
}

// Runs the program as a child process against a demo service inside the test, then compares what
// was saved with the bytes the service generates for that file id. Page addresses go in as
// arguments, while the service host and the aria2 settings go in through the environment. From
// there the files arrive either through printed commands run in a shell or through an aria2 daemon
// that the program waits for. The service, and the daemon where one is used, must be running
// before the child starts, since its environment is built from their addresses.
std::string Content(const std::string& id) {
  const demo::DemoFile& file = *demo::FindDemoFile(id);
  return demo::FileContent(file, 0, file.size);
}

class HandOffTest : public ::testing::Test, protected SolverService {
 protected:
  // A fatal failure here makes gtest skip the test body, so no child is run against a service that
  // did not start.
  void SetUp() override { ASSERT_TRUE(service.Start()); }
};

class PrintCommandTest : public HandOffTest, public ::testing::WithParamInterface<std::string> {};

// What the program prints goes straight to a shell, which fetches each file
// under its own name, a name that a careless command would split or run among them.
TEST_P(PrintCommandTest, OutputRunInAShellFetchesEveryFile) {
  const std::vector<std::string> ids = {"1004", "1002", "2001"};
  std::vector<std::string> arguments = {"--print", GetParam(),          "--jobs",
                                        "2",       "--captcha-command", solver};
  for (const std::string& id : ids) arguments.push_back(Page(id));
  const CliRun run = RunCli(arguments, {}, {{"TESSALY_SERVICE_HOST", service.Host()}});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3) << run.out;
  // wget's and aria2c's lines begin with the cookie file they read.
  EXPECT_NE(run.out.find(GetParam() + " "), std::string::npos) << run.out;

  tessaly::testing::TemporaryFolder folder;
  const int status = RunPrintedCommands(run.out, folder.Path().string(), scratch, 60);
  ASSERT_EQ(status, 0) << run.out << tessaly::testing::FileContents(folder.Path() / "log");
  for (const std::string& id : ids) {
    const fs::path saved = folder.Path() / SavedName(id);
    ASSERT_TRUE(fs::exists(saved)) << saved;
    EXPECT_TRUE(tessaly::testing::FileContents(saved) == Content(id)) << saved;
  }
  EXPECT_FALSE(fs::exists(folder.Path() / "notes"));
  // Each request carried the batch's one session, which solved the file.
  const auto seen = service.DownloadRequests();
  ASSERT_EQ(seen.size(), ids.size());
  for (const auto& request : seen) {
    EXPECT_EQ(request.status, 200) << request.path;
    // aria2c ends the Cookie line it builds from a cookie file with ";".
    std::string cookie = request.cookie;
    if (!cookie.empty() && cookie.back() == ';') cookie.pop_back();
    EXPECT_EQ(cookie, "PHPSESSID=" + service.SolvedSession("1004"));
  }
}

// The lambda ends each test's name in the program, such as /curl, where gtest would otherwise put
// an index. Such names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Programs, PrintCommandTest, ::testing::Values("curl", "wget", "aria2c"),
                         [](const auto& info) { return info.param; });

// One page that resolves and one that fails go into the same run: the exit code is 1 for the
// batch, yet both get a JSON line, in the order of the arguments.
TEST_F(HandOffTest, JsonLineCarriesTheCommandAndFailuresCarryNone) {
  const CliRun run = RunCli({"--json", "--print", "curl", "--retries", "0", "--captcha-command",
                             solver, Page("1003"), Page("9999")},
                            {}, {{"TESSALY_SERVICE_HOST", service.Host()}});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  const auto lines = JsonLines(run.out);
  ASSERT_EQ(lines.size(), 2u) << run.out;
  EXPECT_EQ(lines[0]["status"], "resolved");
  const std::string command = lines[0]["command"];
  EXPECT_EQ(command.rfind("curl -fL ", 0), 0u) << command;
  EXPECT_NE(
      command.find(demo::PlainAddress("http://" + service.Host(), *demo::FindDemoFile("1003"))),
      std::string::npos)
      << command;
  EXPECT_EQ(lines[1]["status"], "page-failed");
  // The key is there for a failure too, with an empty string as its value.
  EXPECT_EQ(lines[1]["command"], "");
}

class Aria2WaitTest : public HandOffTest {
 protected:
  // A fatal failure inside the base SetUp returns only from that function, so the daemon is
  // started even then; gtest still skips the test body.
  void SetUp() override {
    HandOffTest::SetUp();
    ASSERT_TRUE(daemon.Start());
  }
  // The folder is a parameter so that a test can name one that cannot be created. The secret
  // travels here and not among the arguments.
  std::map<std::string, std::string> Environment(const std::string& downloadDir) const {
    return {{"TESSALY_SERVICE_HOST", service.Host()},
            {"TESSALY_ARIA2_RPC", daemon.RpcUrl()},
            {"TESSALY_ARIA2_SECRET", daemon.Secret()},
            {"TESSALY_DOWNLOAD_DIR", downloadDir}};
  }

  Aria2Daemon daemon;
  tessaly::testing::TemporaryFolder downloads;
};

// The download address answers with a redirect to a storage host on
// 127.0.0.2, another host to every cookie store. aria2 sends its header lines
// to every host a redirect names, so it is handed the address the chain ends
// at, with that host's cookies: none.
class RedirectedAria2Test : public Aria2WaitTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(storage.Start());
    service.SetDownloadsMovedTo(storage.Origin());
    Aria2WaitTest::SetUp();
  }
  demo::StorageHost storage;
};

TEST_F(RedirectedAria2Test, FileArrivesAndTheStorageHostSeesNoCookie) {
  const CliRun run = RunCli({"--aria2", "--wait", "--captcha-command", solver, Page("1002")}, {},
                            Environment(downloads.Path().string()));
  ASSERT_EQ(run.exitCode, 0) << run.err << daemon.Log();
  EXPECT_TRUE(tessaly::testing::FileContents(downloads.Path() / SavedName("1002")) ==
              Content("1002"));
  tessaly::testing::ExpectSessionStayedAtService(service, storage, "1002");
}

// A chain that never ends, or one that leads out of http: nothing is handed
// to aria2, and the reason is said.
TEST_F(RedirectedAria2Test, ChainsThatCannotBeFollowedAreRefused) {
  const struct {
    std::string movedTo;
    std::string said;
  } cases[] = {
      {"file://",
       "not handed to aria2: the download address redirects to an address that is "
       "not http or https"},
      {"http://" + service.Host(),
       "not handed to aria2: the download address redirects more "
       "than 10 times"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.movedTo);
    service.SetDownloadsMovedTo(c.movedTo);
    const CliRun run = RunCli({"--json", "--aria2", "--captcha-command", solver, Page("1002")}, {},
                              Environment(downloads.Path().string()));
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    const auto lines = JsonLines(run.out);
    ASSERT_EQ(lines.size(), 1u) << run.out;
    EXPECT_EQ(lines[0]["status"], "handoff-failed");
    EXPECT_EQ(lines[0]["gid"], "");
  }
  EXPECT_TRUE(storage.Requests().empty());
}

TEST_F(Aria2WaitTest, FilesArriveWithTheirBytesBeforeTheProgramEnds) {
  const std::vector<std::string> ids = {"1001", "1004", "2002"};
  const CliRun run = RunCli({"--json", "--aria2", "--wait", "--jobs", "3", "--captcha-command",
                             solver, Page(ids[0]), Page(ids[1]), Page(ids[2])},
                            {}, Environment(downloads.Path().string()));
  ASSERT_EQ(run.exitCode, 0) << run.err << daemon.Log();
  const auto lines = JsonLines(run.out);
  ASSERT_EQ(lines.size(), ids.size()) << run.out;
  std::set<std::string> gids;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(lines[i]["status"], "resolved");
    const std::string gid = lines[i]["gid"];
    EXPECT_EQ(gid.size(), 16u) << gid;
    gids.insert(gid);
    // Complete already when the program ended, in the folder of the settings.
    const fs::path saved = downloads.Path() / SavedName(ids[i]);
    EXPECT_TRUE(tessaly::testing::FileContents(saved) == Content(ids[i])) << saved;
    EXPECT_FALSE(fs::exists(daemon.Directory() / SavedName(ids[i])));
  }
  EXPECT_EQ(gids.size(), ids.size());
  // Not a terminal: no bars, no escape sequences; and the secret nowhere.
  EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
  EXPECT_EQ((run.out + run.err).find(daemon.Secret()), std::string::npos);
}

TEST_F(Aria2WaitTest, DownloadThatEndsInErrorFailsTheRun) {
  // A download folder that cannot be made: aria2 takes the file, then fails it.
  const std::string blocker = scratch.Write("not-a-folder", "x");
  const CliRun run = RunCli({"--aria2", "--wait", "--captcha-command", solver, Page("1002")}, {},
                            Environment(blocker + "/inside"));
  EXPECT_EQ(run.exitCode, 1) << run.err;
  // The gid is printed although the run fails, which shows that aria2 had accepted the download
  // before it ended in error.
  EXPECT_NE(run.out.find("  aria2 gid:   "), std::string::npos) << run.out;
  EXPECT_NE(run.err.find(Page("1002") + ": the download of 'holiday-photos.zip' failed: aria2"),
            std::string::npos)
      << run.err;
  EXPECT_LT(run.seconds, 30);
}

// --wait=SECS ends the wait after about that long, naming each download that
// had not completed by then and its state.
TEST_F(Aria2WaitTest, BoundedWaitEndsWithTheStateOfWhatIsLeft) {
  // Slows the service down so that the file cannot be complete when the one-second wait runs out.
  service.SetPiecePause(std::chrono::milliseconds(500));
  const CliRun run = RunCli({"--aria2", "--wait=1", "--captcha-command", solver, Page("1002")}, {},
                            Environment(downloads.Path().string()));
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("tessaly-cli: the wait ended after 1 s\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(Page("1002") + ": the download of 'holiday-photos.zip' failed: it was "
                                        "still running when the wait ended"),
            std::string::npos)
      << run.err;
  // Well above the one second of waiting, to leave room for start-up and the captcha, but low
  // enough to catch a wait that ignores its limit.
  EXPECT_LT(run.seconds, 15);
}

// Nobody here resumes a paused download: the wait for it ends, with its
// state, instead of going on for ever. The download is paused in aria2 by
// someone else once it has begun.
TEST_F(Aria2WaitTest, PausedDownloadEndsTheWaitWithItsState) {
  service.SetPiecePause(std::chrono::milliseconds(300));
  // Written by this thread and read by the pausing one, hence atomic.
  std::atomic<bool> done{false};
  std::thread pauser([&] {
    // Polls until the first download request shows that aria2 has begun, for at most 300 times 50
    // ms, about 15 s. Pausing earlier could find nothing to pause.
    for (int i = 0; i < 300 && !done && service.DownloadRequests().empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The client takes only scheme, host and port, so the address is cut at its last slash and the
    // path is given to Post instead.
    httplib::Client rpc(daemon.RpcUrl().substr(0, daemon.RpcUrl().rfind('/')));
    // aria2 expects the secret as the first parameter, with token: before it. pauseAll needs no
    // gid, which this thread does not know.
    const nlohmann::json call = {{"jsonrpc", "2.0"},
                                 {"id", "t"},
                                 {"method", "aria2.pauseAll"},
                                 {"params", {"token:" + daemon.Secret()}}};
    rpc.Post("/jsonrpc", call.dump(), "application/json");
  });
  const CliRun run = RunCli({"--aria2", "--wait", "--captcha-command", solver, Page("1002")}, {},
                            Environment(downloads.Path().string()));
  // Set before the join, so that a program that ended without any download does not leave the loop
  // polling for its full time. The join must come before the thread object is destroyed, or the
  // process is terminated.
  done = true;
  pauser.join();
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find(Page("1002") + ": the download of 'holiday-photos.zip' failed: it is "
                                        "paused in aria2 (resume it there)"),
            std::string::npos)
      << run.err;
  EXPECT_LT(run.seconds, 30);
}

// Quick downloads of small files from a loopback host, handed on as
// Thunder links, which carry the file's address with no page and no captcha.
class QuickDownloadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files.set_tcp_nodelay(true);
    files.Get(R"(/f(\d+)\.bin)", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content(Content(request.matches[1].str()), "application/octet-stream");
    });
    port = files.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    serving = std::thread([this] { files.listen_after_bind(); });
    // A stop that came before the accept loop runs would be missed, and the
    // join below would wait for ever (a skipped test stops at once).
    for (int wait = 0; wait < 5000 && !files.is_running(); ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void TearDown() override {
    files.stop();
    if (serving.joinable()) serving.join();
  }
  static std::string Content(const std::string& number) { return "file " + number + "\n"; }

  // `--aria2 --wait` over files 1 to `count`, each saved in a folder of its own
  // run; how many arrived whole goes to `arrived`.
  CliRun WaitFor(const Aria2Daemon& daemon, int count, int& arrived) {
    std::string links;
    for (int i = 1; i <= count; ++i) {
      const std::string inner =
          "AAhttp://127.0.0.1:" + std::to_string(port) + "/f" + std::to_string(i) + ".binZZ";
      links += "thunder://" + EncodeBase64(inner) + "\n";
    }
    tessaly::testing::TemporaryFolder downloads;
    CliRun run = RunCli({"--aria2", "--wait"}, links,
                        {{"TESSALY_ARIA2_RPC", daemon.RpcUrl()},
                         {"TESSALY_ARIA2_SECRET", daemon.Secret()},
                         {"TESSALY_DOWNLOAD_DIR", downloads.Path().string()}},
                        120);
    arrived = 0;
    for (int i = 1; i <= count; ++i)
      arrived += tessaly::testing::FileContents(downloads.Path() /
                                                ("f" + std::to_string(i) + ".bin")) ==
                 Content(std::to_string(i));
    return run;
  }

  httplib::Server files;
  int port = 0;
  std::thread serving;
};

// aria2 keeps only `max-download-result` ended downloads; a wait over many
// more quick ones still counts every one finished, by the ends it heard.
TEST_F(QuickDownloadsTest, WaitPastTheResultLimitCountsEveryOneFinished) {
  constexpr int kFiles = 100;
  Aria2Daemon daemon;
  ASSERT_TRUE(daemon.Start({"--max-download-result=10"}));
  int arrived = 0;
  const CliRun run = WaitFor(daemon, kFiles, arrived);
  EXPECT_EQ(run.exitCode, 0) << run.err << daemon.Log();
  EXPECT_EQ(run.err.find("no longer knows"), std::string::npos) << run.err;
  EXPECT_EQ(arrived, kFiles);
}

// What the wait keeps of a download goes once the download has ended: its
// peak memory over thousands of downloads is that over a few hundred. It grew
// by more than a kilobyte per download when every download's status stayed
// until the end. Sanitizers keep freed memory aside, so only the plain build
// measures.
TEST_F(QuickDownloadsTest, WaitOverManyDownloadsTakesNoMoreMemoryThanOverFew) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "memory is not measured under a sanitizer";
#endif
  Aria2Daemon daemon;
  ASSERT_TRUE(daemon.Start());
  long peakKiB[2] = {};
  const int counts[2] = {200, 4000};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(counts[k]);
    int arrived = 0;
    const CliRun run = WaitFor(daemon, counts[k], arrived);
    ASSERT_EQ(run.exitCode, 0) << run.err << daemon.Log();
    EXPECT_EQ(arrived, counts[k]);
    ASSERT_GT(run.peakKiB, 0);
    peakKiB[k] = run.peakKiB;
  }
  EXPECT_LT(peakKiB[1] - peakKiB[0], 3 * 1024) << peakKiB[0] << " KiB, then " << peakKiB[1];
}

// Before any captcha is asked for, and within the client's time-out.
TEST_F(HandOffTest, DaemonThatCannotBeUsedIsAClearErrorAtOnce) {
  Aria2Daemon daemon;
  ASSERT_TRUE(daemon.Start());
  // A port on which nothing listens, so the connection itself fails; the second case reaches a
  // real daemon and fails only on the secret.
  const std::string nobody =
      "http://127.0.0.1:" + std::to_string(tessaly::testing::FreeLoopbackPort()) + "/jsonrpc";
  struct Case {
    const char* name;
    std::string rpc;
    std::string secret;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no daemon", nobody, "s3cr3t-value", "cannot reach aria2 at " + nobody},
      {"wrong secret", daemon.RpcUrl(), "wrong-" + daemon.Secret(), "refused the secret"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CliRun run =
        RunCli({"--json", "--aria2", "--wait", "--captcha-command", solver, Page("1001")}, {},
               {{"TESSALY_SERVICE_HOST", service.Host()},
                {"TESSALY_ARIA2_RPC", c.rpc},
                {"TESSALY_ARIA2_SECRET", c.secret}});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.rfind("tessaly-cli: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // Each case looks for its own secret, so the message may name the address but not the value
    // that was refused.
    EXPECT_EQ(run.err.find(c.secret), std::string::npos) << run.err;
    // A single line for the whole run, and nothing on standard output even with --json: the run
    // stops before there is a result to print.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_LT(run.seconds, 10);
  }
  // Checked after the loop, so it covers both cases.
  EXPECT_EQ(recorder.CaptchasServed(), 0);
}

}  // namespace
}  // namespace tessaly::cli::testing
