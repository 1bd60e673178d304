// tessaly-cli run by a script: a solver program answers the captchas, several
// addresses at once, JSON lines out.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "demo/demo_files.h"
#include "demo/demo_service.h"
#include "tests/cli/cli_process.h"
#include "tests/cli/solver_service.h"

namespace tessaly::cli::testing {
namespace {

class SolverBatchTest : public ::testing::Test, protected SolverService {
 protected:
  void SetUp() override { ASSERT_TRUE(service.Start()); }

  std::map<std::string, std::string> Environment() const {
    return {{"TESSALY_SERVICE_HOST", service.Host()}};
  }
  // What the window shows for the file: the demo's own addresses.
  void ExpectAddressesOf(const nlohmann::json& line, const std::string& id) const {
    const demo::DemoFile& file = *demo::FindDemoFile(id);
    const std::string plain = demo::PlainAddress("http://" + service.Host(), file);
    EXPECT_EQ(line["page_address"], Page(id));
    EXPECT_EQ(line["status"], "resolved");
    EXPECT_EQ(line["error"], "");
    EXPECT_EQ(line["description"], file.description);
    EXPECT_EQ(line["plain"], plain);
    EXPECT_EQ(line["thunder"], demo::ThunderAddress(plain));
    EXPECT_EQ(line["flashget"], demo::FlashgetAddress(plain, file));
  }
};

TEST_F(SolverBatchTest, ParallelBatchKeepsInputOrderAndGoesOnPastAnUnreachablePage) {
  const CliRun run =
      RunCli({"--json", "--jobs", "3", "--retries", "0", "--captcha-command", solver, Page("1003"),
              "http://127.0.0.1:1/file/1001", Page("1001"), Page("1002")},
             {}, Environment());
  EXPECT_EQ(run.exitCode, 1) << run.err;
  const auto lines = JsonLines(run.out);
  ASSERT_EQ(lines.size(), 4u) << run.out;
  ExpectAddressesOf(lines[0], "1003");
  EXPECT_EQ(lines[1]["page_address"], "http://127.0.0.1:1/file/1001");
  EXPECT_EQ(lines[1]["status"], "page-failed");
  EXPECT_EQ(lines[1]["plain"], "");
  ExpectAddressesOf(lines[2], "1001");
  ExpectAddressesOf(lines[3], "1002");
  EXPECT_NE(run.err.find("http://127.0.0.1:1/file/1001: the download page did not come"),
            std::string::npos)
      << run.err;
  // The captcha step fetches a captcha even when the page did not come, as in
  // the window; only the three of the reachable pages go to the solver.
  EXPECT_EQ(recorder.CaptchasServed(), 4);

  // Each picture was a private file, removed once answered.
  std::istringstream seen(codes.Read("seen"));
  int pictures = 0;
  for (std::string path, mode; seen >> path >> mode; ++pictures) {
    EXPECT_EQ(mode, "600") << path;
    EXPECT_FALSE(std::filesystem::exists(path)) << path;
  }
  EXPECT_EQ(pictures, 3);
}

// The service accepts only the last captcha drawn for a file in a session, so
// parallel jobs for one file must not overlap.
TEST_F(SolverBatchTest, SamePageTwiceInAParallelBatchResolvesBoth) {
  const CliRun run = RunCli({"--json", "--jobs", "4", "--retries", "0", "--captcha-command", solver,
                             Page("1002"), Page("1002"), Page("1003"), Page("1002")},
                            {}, Environment());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const auto lines = JsonLines(run.out);
  ASSERT_EQ(lines.size(), 4u) << run.out;
  for (const std::size_t i : {0u, 1u, 3u}) ExpectAddressesOf(lines[i], "1002");
  ExpectAddressesOf(lines[2], "1003");
  EXPECT_EQ(recorder.CaptchasServed(), 4);
}

// The first job runs alone until a captcha has come from the service, so the
// others start with its session cookie. A blank first address never reaches
// the service: the next job then gets the session alone and the third one
// shares it, instead of the two racing for one of their own each.
TEST_F(SolverBatchTest, JobsAfterABlankFirstAddressShareOneSession) {
  service.SetAnswerDelay(std::chrono::milliseconds(200));  // both would be asking at once
  const CliRun run = RunCli({"--json", "--jobs", "3", "--retries", "0", "--captcha-command", solver,
                             "", Page("1001"), Page("1002")},
                            {}, Environment());
  EXPECT_EQ(run.exitCode, 1) << run.err;
  const auto lines = JsonLines(run.out);
  ASSERT_EQ(lines.size(), 3u) << run.out;
  EXPECT_EQ(lines[0]["status"], "bad-address");
  ExpectAddressesOf(lines[1], "1001");
  ExpectAddressesOf(lines[2], "1002");
  EXPECT_EQ(service.SessionsIssued(), 1);
  EXPECT_EQ(service.SolvedSession("1001"), service.SolvedSession("1002"));
}

// Parallel jobs each write the picture file: a reader finds a whole picture
// there at every moment, never a mix or a cut one.
TEST_F(SolverBatchTest, CaptchaFileAlwaysHoldsOneWholePicture) {
  const std::string pictureCopy = scratch.path() + "/captcha.jpg";
  std::vector<std::string> arguments = {
      "--json", "--jobs", "3", "--retries", "0", "--captcha-file", pictureCopy, "--captcha-command",
      solver};
  for (int i = 0; i < 9; ++i) arguments.push_back(Page(demo::NumberedDemoFiles()[i].id));
  std::atomic<bool> done{false};
  std::set<std::string> seen;  // each different content found there
  std::size_t looks = 0;
  std::thread reader([&] {
    for (; !done; ++looks) {
      std::ifstream file(pictureCopy, std::ios::binary);
      if (!file) continue;  // not written yet
      std::ostringstream content;
      content << file.rdbuf();
      seen.insert(content.str());
      std::this_thread::yield();  // two cores: the jobs must still run
    }
  });
  const CliRun run = RunCli(arguments, {}, Environment());
  done = true;
  reader.join();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(recorder.CaptchasServed(), 9);
  ASSERT_FALSE(seen.empty());
  std::set<std::string> pictures;
  for (const auto& entry : std::filesystem::directory_iterator(codes.path()))
    if (entry.path().extension() == ".jpg") pictures.insert(codes.Read(entry.path().filename()));
  std::size_t cut = 0;
  for (const std::string& content : seen) cut += pictures.count(content) == 0 ? 1 : 0;
  EXPECT_EQ(cut, 0u) << "of " << seen.size() << " contents in " << looks << " looks";
  // Nothing left beside it.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.path()))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, std::vector<std::string>({"captcha.jpg", "solver.sh"}));
}

// A link is written through, as the user meant it, not replaced by a file.
TEST_F(SolverBatchTest, CaptchaFileThatIsALinkIsWrittenThrough) {
  const std::string target = scratch.path() + "/kept.jpg";
  const std::string link = scratch.path() + "/captcha.jpg";
  { std::ofstream(target) << "old"; }
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  const CliRun run = RunCli(
      {"--captcha-file", link, "--captcha-command", solver, Page(demo::NumberedDemoFiles()[0].id)},
      {}, Environment());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  const std::string written = scratch.Read("kept.jpg");
  EXPECT_EQ(written.substr(0, 2), "\xFF\xD8");  // a JPEG
}

TEST_F(SolverBatchTest, RefusedCaptchaIsRetriedWithANewOne) {
  // First answer wrong, then the solver's right one.
  const std::string wrongOnce = scratch.Write(
      "wrong_once.sh",
      "#!/bin/sh\nif [ ! -e '" + scratch.path() + "/answered' ]; then : > '" + scratch.path() +
          "/answered'; echo WRONG; exit 0; fi\nexec '" + solver + "' \"$1\"\n",
      true);
  const std::string pictureCopy = scratch.path() + "/captcha.jpg";
  const CliRun retried = RunCli({"--captcha-command", wrongOnce, "--retries", "1", "--captcha-file",
                                 pictureCopy, Page("1002")},
                                {}, Environment());
  EXPECT_EQ(retried.exitCode, 0) << retried.err;
  EXPECT_NE(retried.err.find("refused the captcha; fetching a new one"), std::string::npos)
      << retried.err;
  EXPECT_EQ(recorder.CaptchasServed(), 2);
  // Readable text: the address, the description and the three addresses.
  const demo::DemoFile& file = *demo::FindDemoFile("1002");
  const std::string plain = demo::PlainAddress("http://" + service.Host(), file);
  EXPECT_EQ(retried.out, Page("1002") + "\n  description: " + file.description +
                             "\n  plain:       " + plain +
                             "\n  thunder:     " + demo::ThunderAddress(plain) +
                             "\n  flashget:    " + demo::FlashgetAddress(plain, file) + "\n");
  // The last captcha's picture, as the solver saw it.
  std::string second;
  for (const auto& entry : std::filesystem::directory_iterator(codes.path()))
    if (entry.path().filename().string().ends_with("-2.jpg")) second = entry.path().filename();
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(scratch.Read("captcha.jpg"), codes.Read(second));

  std::filesystem::remove(scratch.path() + "/answered");
  const CliRun refused =
      RunCli({"--json", "--captcha-command", wrongOnce, "--retries", "0", Page("1002")}, {},
             Environment());
  EXPECT_EQ(refused.exitCode, 1);
  const auto lines = JsonLines(refused.out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["status"], "captcha-refused");
  EXPECT_EQ(lines[0]["description"], file.description);  // the page itself was read
}

TEST_F(SolverBatchTest, AddressesFromStandardInputSkipBlankAndCommentLines) {
  const CliRun run = RunCli({"--json", "--captcha-command", solver},
                            "# my downloads\n\n   \n" + Page("1001") + "\r\n  " + Page("1003") +
                                "  \n#" + Page("1002") + "\n",
                            Environment());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const auto lines = JsonLines(run.out);
  ASSERT_EQ(lines.size(), 2u) << run.out;
  ExpectAddressesOf(lines[0], "1001");
  ExpectAddressesOf(lines[1], "1003");
}

}  // namespace
}  // namespace tessaly::cli::testing
