// Ctrl-C and a request to terminate, at any moment of a batch with eight
// jobs: the program ends with its status, and no captcha picture and no
// solver outlives it, whichever job was half-way to making one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string_view>
#include <thread>
#include <vector>

#include "demo/demo_files.h"
#include "tests/cli/cli_process.h"
#include "tests/image/image_fixtures.h"
#include "tests/support/loopback_server.h"
#include "tests/support/time_scale.h"

extern char** environ;

namespace tessaly::cli::testing {
namespace {

using tessaly::testing::Connection;
using tessaly::testing::LoopbackServer;
using tessaly::testing::RecordedRequest;

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int kRuns = 8;  // each run is slow there; the plain build runs many
#else
constexpr int kRuns = 40;
#endif

// Any code is right: every address resolves, so the jobs keep making
// pictures and starting solvers as fast as they can.
class EasyService {
 public:
  std::string Host() const { return "127.0.0.1:" + std::to_string(server.Port()); }
  LoopbackServer server{[](const RecordedRequest& request, Connection& connection) {
    if (request.target.starts_with("/randcodeV2.php")) {
      connection.Respond(200,
                         tessaly::testing::DrawImage(tessaly::testing::FixtureFormat::Png).view());
    } else if (request.target.starts_with("/guest_loginV2.php")) {
      connection.Respond(200, "<a class=\"local\" href=\"" + demo::Base64("http://x/file.bin") +
                                  "\" id=\"local_free\">");
    } else {
      connection.Respond(200, "<input name=\"hash_key\" value=\"k\"/>");
    }
  }};
};

bool Alive(pid_t pid) {
  if (kill(pid, 0) != 0) return false;
  // A killed solver waits as a zombie until init, its new parent, reaps it.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'Z';
}

std::vector<pid_t> SolverPids(const std::filesystem::path& folder) {
  std::vector<pid_t> pids;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    pids.push_back(std::stoi(entry.path().filename().string()));
  return pids;
}

std::size_t Entries(const std::filesystem::path& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

pid_t StartCli(std::vector<std::string> arguments, const std::vector<std::string>& variables) {
  std::vector<char*> environment;
  // Ours replace any the test itself runs with: the first of a name is the one read.
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    if (!variable.starts_with("TMPDIR=") && !variable.starts_with("TESSALY_SERVICE_HOST="))
      environment.push_back(*entry);
  }
  for (const std::string& variable : variables)
    environment.push_back(const_cast<char*>(variable.c_str()));
  environment.push_back(nullptr);
  std::string program = TESSALY_CLI_PATH;
  std::vector<char*> argv{program.data()};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // Its results are of no interest here, and would fill the test's log.
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  pid_t cli = -1;
  if (posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0) != 0 ||
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) != 0 ||
      posix_spawn(&cli, program.c_str(), &actions, nullptr, argv.data(), environment.data()) != 0)
    cli = -1;
  posix_spawn_file_actions_destroy(&actions);
  return cli;
}

struct RunEnd {
  int status = -1;
  std::size_t picturesLeft = 0;
  std::size_t solversLeft = 0;
};

TEST(Interruption, ASignalAtAnyMomentLeavesNoPictureAndNoSolver) {
  EasyService service;
  ScratchDir scratch;
  // Every eighth solver never answers (it is the one a signal finds running);
  // the others answer at once, so pictures come and go all the time.
  const std::string solver = scratch.Write(
      "solver.sh",
      "#!/bin/sh\necho $$ > \"$SOLVERS/$$.new\" && mv \"$SOLVERS/$$.new\" \"$SOLVERS/$$\"\n"
      "case $(( $$ % 8 )) in 0) exec sleep 60;; esac\necho abcd\n",
      true);
  std::vector<std::string> arguments{"--jobs", "8", "--captcha-timeout", "1", "--captcha-command",
                                     solver};
  for (int i = 0; i < 200; ++i)
    arguments.push_back("http://" + service.Host() + "/file/" + std::to_string(i));
  std::mt19937 random(std::random_device{}());
  std::vector<RunEnd> ends;
  for (int run = 0; run < kRuns; ++run) {
    ScratchDir pictures;
    ScratchDir solvers;
    const int signal = run % 2 == 0 ? SIGTERM : SIGINT;
    // The moment: when the n-th solver has started, n drawn anew each run.
    const std::size_t sign = std::uniform_int_distribution<std::size_t>(1, 24)(random);
    const pid_t cli =
        StartCli(arguments, {"TESSALY_SERVICE_HOST=" + service.Host(), "TMPDIR=" + pictures.path(),
                             "SOLVERS=" + solvers.path()});
    ASSERT_GT(cli, 0);
    for (int i = 0; i < 2000 * tessaly::testing::TestTimeScale() && Entries(solvers.path()) < sign;
         ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(Entries(solvers.path()), sign) << "run " << run;
    ASSERT_EQ(kill(cli, signal), 0);
    RunEnd end;
    ASSERT_EQ(waitpid(cli, &end.status, 0), cli);
    end.picturesLeft = Entries(pictures.path());
    // The ending kills before it exits; init reaps them soon after.
    std::vector<pid_t> running = SolverPids(solvers.path());
    for (int i = 0; i < 300 && !running.empty(); ++i) {
      std::erase_if(running, [](pid_t pid) { return !Alive(pid); });
      if (!running.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    end.solversLeft = running.size();
    for (const pid_t pid : running) kill(pid, SIGKILL);
    ASSERT_TRUE(WIFEXITED(end.status)) << "run " << run << ": status " << end.status;
    EXPECT_EQ(WEXITSTATUS(end.status), signal == SIGINT ? 130 : 128 + SIGTERM) << "run " << run;
    ends.push_back(end);
  }
  const auto runsWith = [&](std::size_t RunEnd::*left) {
    return std::count_if(ends.begin(), ends.end(),
                         [&](const RunEnd& end) { return end.*left > 0; });
  };
  EXPECT_EQ(runsWith(&RunEnd::picturesLeft), 0) << "runs with a picture left, of " << kRuns;
  EXPECT_EQ(runsWith(&RunEnd::solversLeft), 0) << "runs with a solver left, of " << kRuns;
}

}  // namespace
}  // namespace tessaly::cli::testing
