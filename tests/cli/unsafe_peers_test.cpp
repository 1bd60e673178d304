// What tessaly-cli hands to others stays safe: the terminal gets no escape
// sequence from the service, the solver program gets no aria2 secret, and a
// request to terminate leaves no solver or picture behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string_view>
#include <thread>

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

// A service that takes any code and answers addresses with terminal escapes in them.
class HostileService {
 public:
  std::string Host() const { return "127.0.0.1:" + std::to_string(server.Port()); }
  LoopbackServer server{[](const RecordedRequest& request, Connection& connection) {
    if (request.target.rfind("/randcodeV2.php", 0) == 0) {
      connection.Respond(200,
                         tessaly::testing::DrawImage(tessaly::testing::FixtureFormat::Png).view());
    } else if (request.target.rfind("/guest_loginV2.php", 0) == 0) {
      const std::string plain = "http://x.localhost/\x1b]0;owned\x07/a\x1b[2J.bin";
      connection.Respond(200, "<a class=\"local\" href=\"" + demo::Base64(plain) +
                                  "\" id=\"local_free\">" +
                                  "thunderHref=\"thunder://\x1b[31m\">迅雷不限速下载");
    } else {
      connection.Respond(
          200, "<meta name=\"description\" content=\"f\x1b[5m\" /><input hash_key\" value=\"k\"/>");
    }
  }};
};

TEST(UnsafePeers, NoEscapeSequenceOfTheServiceReachesTheTerminal) {
  HostileService service;
  ScratchDir scratch;
  const std::string solver = scratch.Write("solver.sh", "#!/bin/sh\necho abcd\n", true);
  const CliRun run = RunCli({"--captcha-command", solver, "http://" + service.Host() + "/file/1"},
                            {}, {{"TESSALY_SERVICE_HOST", service.Host()}});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("plain:"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find('\x07'), std::string::npos) << run.out;
  EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
}

TEST(UnsafePeers, TheSolverGetsNoAria2Secret) {
  HostileService service;
  ScratchDir scratch;
  const std::string solver = scratch.Write(
      "solver.sh", "#!/bin/sh\nenv > '" + scratch.path() + "/env'\necho abcd\n", true);
  const CliRun run =
      RunCli({"--captcha-command", solver, "http://" + service.Host() + "/file/1"}, {},
             {{"TESSALY_SERVICE_HOST", service.Host()},
              {"TESSALY_ARIA2_SECRET", "s3cret-77"},
              {"TESSALY_ARIA2_RPC", "http://user:pa55word@127.0.0.1:1/jsonrpc"}});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::string environment = scratch.Read("env");
  EXPECT_NE(environment.find("TESSALY_SERVICE_HOST="), std::string::npos);  // the rest is there
  EXPECT_EQ(environment.find("s3cret-77"), std::string::npos);
  EXPECT_EQ(environment.find("pa55word"), std::string::npos);
}

bool Alive(pid_t pid) { return kill(pid, 0) == 0; }

TEST(UnsafePeers, TerminateEndsAtOnceAndLeavesNoSolverOrPicture) {
  HostileService service;
  ScratchDir scratch;
  ScratchDir temporary;
  const std::string solver = scratch.Write(
      "solver.sh", "#!/bin/sh\necho $$ > '" + scratch.path() + "/pid'\nexec sleep 30\n", true);
  const std::string page = "http://" + service.Host() + "/file/1";
  const std::string host = "TESSALY_SERVICE_HOST=" + service.Host();
  const std::string tmpdir = "TMPDIR=" + temporary.path();
  std::vector<char*> environment;
  // Ours replace any the test itself runs with: the first of a name is the one read.
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    if (!variable.starts_with("TMPDIR=") && !variable.starts_with("TESSALY_SERVICE_HOST="))
      environment.push_back(*entry);
  }
  environment.push_back(const_cast<char*>(host.c_str()));
  environment.push_back(const_cast<char*>(tmpdir.c_str()));
  environment.push_back(nullptr);
  std::string program = TESSALY_CLI_PATH;
  std::string option = "--captcha-command";
  std::string solverPath = solver;
  std::string pageArgument = page;
  char* argv[] = {program.data(), option.data(), solverPath.data(), pageArgument.data(), nullptr};
  pid_t cli = -1;
  ASSERT_EQ(posix_spawn(&cli, program.c_str(), nullptr, nullptr, argv, environment.data()), 0);

  pid_t solverPid = -1;
  for (int i = 0; i < 1000 && solverPid <= 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string written = scratch.Read("pid");
    if (!written.empty() && written.back() == '\n') solverPid = std::stoi(written);
  }
  ASSERT_GT(solverPid, 0);
  EXPECT_FALSE(std::filesystem::is_empty(temporary.path()));  // the picture the solver got

  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(kill(cli, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(waitpid(cli, &status, 0), cli);
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            tessaly::testing::Scaled(std::chrono::seconds(3)));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  for (int i = 0; i < 300 && Alive(solverPid); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(Alive(solverPid));
  EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
}

}  // namespace
}  // namespace tessaly::cli::testing
