// The solver is someone else's program: it gets its standard streams and
// nothing else of ours, and what it leaves running cannot hold us up.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <sstream>

#include "demo/demo_files.h"
#include "tests/cli/cli_process.h"
#include "tests/cli/solver_service.h"
#include "tests/support/time_scale.h"

namespace tessaly::cli::testing {
namespace {

class SolverProcessTest : public ::testing::Test, protected SolverService {
 protected:
  void SetUp() override { ASSERT_TRUE(service.Start()); }

  std::map<std::string, std::string> Environment() const {
    return {{"TESSALY_SERVICE_HOST", service.Host()}};
  }
  std::vector<std::string> Pages(int count) const {
    std::vector<std::string> pages;
    for (int i = 0; i < count; ++i) pages.push_back(Page(demo::NumberedDemoFiles()[i].id));
    return pages;
  }
};

// While one job's solver runs, the other job waits on the service: its
// connection, and libcurl's own descriptors, must not reach the solver.
TEST_F(SolverProcessTest, SolverHasOnlyItsStandardStreamsOpen) {
  service.SetAnswerDelay(std::chrono::milliseconds(300));
  // The shell lists its own descriptors from a subshell (a redirection of its
  // own would show the shell's saved copy of the output), then becomes the solver.
  const std::string wrapper = scratch.Write("listing.sh",
                                            "#!/bin/sh\n(ls -l /proc/$$/fd >> '" + scratch.path() +
                                                "/fds')\nexec '" + solver + "' \"$1\"\n",
                                            true);
  std::vector<std::string> arguments = {
      "--json", "--jobs", "2", "--retries", "0", "--captcha-command", wrapper};
  for (const std::string& page : Pages(4)) arguments.push_back(page);
  const CliRun run = RunCli(arguments, {}, Environment());
  EXPECT_EQ(run.exitCode, 0) << run.err;

  std::istringstream listing(scratch.Read("fds"));
  int descriptors = 0;
  for (std::string line; std::getline(listing, line);) {
    const std::size_t arrow = line.find(" -> ");
    if (arrow == std::string::npos) continue;  // "total 0"
    const std::string fd =
        line.substr(line.rfind(' ', arrow - 1) + 1, arrow - line.rfind(' ', arrow - 1) - 1);
    const std::string target = line.substr(arrow + 4);
    ++descriptors;
    // The shell keeps the script it reads open: its own, not ours.
    if (target == wrapper) continue;
    EXPECT_TRUE(fd == "0" || fd == "1" || fd == "2") << line << "\nin\n" << scratch.Read("fds");
  }
  EXPECT_GE(descriptors, 4 * 3) << "four solvers listed their descriptors";
}

// A solver that leaves a child behind holding its standard output still ends
// its turn when it exits: its answer counts, the picture is removed, and the
// batch does not wait for the child.
TEST_F(SolverProcessTest, ChildLeftRunningByTheSolverHoldsNothingUp) {
  const std::string lingering = scratch.path() + "/lingering";
  const std::string wrapper = scratch.Write(
      "leaves_child.sh",
      "#!/bin/sh\nsleep 30 &\necho $! > '" + lingering + "'\nexec '" + solver + "' \"$1\"\n", true);
  const CliRun run = RunCli({"--json", "--retries", "0", "--captcha-timeout", "20",
                             "--captcha-command", wrapper, Page("1001")},
                            {}, Environment());
  // The child is the solver's; the test ends it.
  if (const std::string pid = scratch.Read("lingering"); !pid.empty())
    kill(std::stoi(pid), SIGKILL);

  EXPECT_EQ(run.exitCode, 0) << run.err;
  const auto lines = JsonLines(run.out);
  ASSERT_EQ(lines.size(), 1u) << run.out;
  EXPECT_EQ(lines[0]["status"], "resolved");
  EXPECT_LT(
      run.seconds,
      std::chrono::duration<double>(tessaly::testing::Scaled(std::chrono::seconds(8))).count());
  std::istringstream seen(codes.Read("seen"));
  std::string picture;
  ASSERT_TRUE(seen >> picture);
  EXPECT_FALSE(std::filesystem::exists(picture)) << picture;
}

}  // namespace
}  // namespace tessaly::cli::testing

namespace tessaly::cli::testing {
namespace {

// The answer is the solver's first line: a solver that stays after printing it
// (a pipeline's tail, a daemon's client) is ended, not reported as silent.
TEST_F(SolverProcessTest, SolverThatLingersAfterItsLineHasAnswered) {
  const std::string wrapper =
      scratch.Write("lingers.sh", "#!/bin/sh\n'" + solver + "' \"$1\"\nexec sleep 30\n", true);
  const CliRun run = RunCli({"--json", "--retries", "0", "--captcha-timeout", "20",
                             "--captcha-command", wrapper, Page("1001")},
                            {}, Environment());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const auto lines = JsonLines(run.out);
  ASSERT_EQ(lines.size(), 1u) << run.out;
  EXPECT_EQ(lines[0]["status"], "resolved") << run.err;
  EXPECT_LT(
      run.seconds,
      std::chrono::duration<double>(tessaly::testing::Scaled(std::chrono::seconds(8))).count());
}

}  // namespace
}  // namespace tessaly::cli::testing
