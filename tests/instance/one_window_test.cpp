// `tessaly` itself, started as the desktop starts it: many at the same instant
// give one window, and a start whose address the window refuses says why and
// exits 1. Exit statuses and the terminal only; the channel's own cases are
// in window_channel_test.cpp.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "instance/channel_place.h"
#include "tests/support/time_scale.h"

namespace tessaly {
namespace {

using namespace std::chrono_literals;

constexpr char kLink[] = "thunder://QUFodHRwOi8vMTI3LjAuMC4xOjEvcmVwb3J0LnBkZlpa";

class OneWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int count = 0;
    folder = std::filesystem::path("/tmp") /
             ("tessaly-ow-" + std::to_string(getpid()) + "-" + std::to_string(++count));
    std::filesystem::remove_all(folder);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    environment = {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + folder.string(),
                   "HOME=" + folder.string(), "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
  }
  void TearDown() override {
    for (const pid_t pid : running) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
    std::filesystem::remove_all(folder);
  }

  // Starts `tessaly` with the words, its standard error into a file of its own.
  pid_t Start(const std::vector<std::string>& words, const std::string& errors) {
    std::vector<std::string> argv{TESSALY_PATH};
    argv.insert(argv.end(), words.begin(), words.end());
    std::vector<char*> args;
    for (std::string& word : argv) args.push_back(word.data());
    args.push_back(nullptr);
    std::vector<char*> env;
    for (std::string& entry : environment) env.push_back(entry.data());
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
  }
  // The exit status once it ended within the bound, or -1.
  static int Ended(pid_t pid, std::chrono::milliseconds longest = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + testing::Scaled(longest);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      const pid_t done = ::waitpid(pid, &status, WNOHANG);
      if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      if (done < 0) return -1;
      std::this_thread::sleep_for(5ms);
    }
    return -1;
  }
  static std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string Channel() const { return (folder / "tessaly-window-none").string(); }

  std::filesystem::path folder;
  std::vector<std::string> environment;
  std::vector<pid_t> running;
};

TEST_F(OneWindowTest, StartsAtTheSameInstantGiveOneWindow) {
  constexpr int kStarts = 5;
  std::vector<pid_t> starts;
  for (int i = 0; i < kStarts; ++i) {
    starts.push_back(Start({kLink}, (folder / ("start" + std::to_string(i))).string()));
    ASSERT_GT(starts.back(), 0);
  }
  // Every start but one hands over, and is answered, once that one is up.
  int acknowledged = 0;
  int failed = 0;
  std::vector<pid_t> left = starts;
  const auto deadline = std::chrono::steady_clock::now() + testing::Scaled(30s);
  while (acknowledged + failed < kStarts - 1 && std::chrono::steady_clock::now() < deadline) {
    for (auto pid = left.begin(); pid != left.end();) {
      int status = 0;
      if (::waitpid(*pid, &status, WNOHANG) == *pid) {
        (WIFEXITED(status) && WEXITSTATUS(status) == 0 ? acknowledged : failed) += 1;
        pid = left.erase(pid);
      } else {
        ++pid;
      }
    }
    std::this_thread::sleep_for(5ms);
  }
  running = left;
  const std::vector<pid_t> windows = left;
  EXPECT_EQ(acknowledged, kStarts - 1);
  ASSERT_EQ(windows.size(), 1u);
  // The one left is the window: it answers the next start too.
  EXPECT_EQ(HandToOpenWindow(Channel(), {"", {kLink}}).outcome, HandOver::acknowledged);
  EXPECT_EQ(::kill(windows[0], 0), 0);
}

TEST_F(OneWindowTest, AStartTheWindowRefusesSaysWhyAndExits1) {
  const pid_t window = Start({}, (folder / "window").string());
  ASSERT_GT(window, 0);
  running.push_back(window);
  // A sign the window is up: it answers a raise (once it made its socket).
  HandOver raised = HandOver::noWindow;
  const auto deadline = std::chrono::steady_clock::now() + testing::Scaled(20s);
  while (raised == HandOver::noWindow && std::chrono::steady_clock::now() < deadline) {
    raised = HandToOpenWindow(Channel(), {}).outcome;
    if (raised == HandOver::noWindow) std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(raised, HandOver::acknowledged);
  struct Row {
    const char* name;
    std::string address;
    int status;
    const char* says;
  };
  const Row rows[] = {
      // Taken as a fresh start takes it: blanks and line ends around go.
      {"a link with a CR", std::string(kLink) + "\r", 0, ""},
      {"a link with blanks", std::string(" ") + kLink + "\n", 0, ""},
      {"a link too long", "thunder://" + std::string(20000, 'A'), 1, "链接太长"},
      {"a link that does not decode", "thunder://!!!", 1, "tessaly: "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::filesystem::path errors = folder / "errors";
    const pid_t start = Start({row.address}, errors.string());
    ASSERT_GT(start, 0);
    EXPECT_EQ(Ended(start), row.status);
    const std::string said = Read(errors);
    if (row.status == 0) {
      EXPECT_EQ(said, "");
    } else {
      EXPECT_NE(said.find(row.says), std::string::npos) << said;
    }
  }
  EXPECT_EQ(::kill(window, 0), 0);
}

}  // namespace
}  // namespace tessaly
