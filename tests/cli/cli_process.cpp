#include "tests/cli/cli_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/time_scale.h"

extern char** environ;

namespace tessaly::cli::testing {
namespace {

std::string Slurp(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

}  // namespace

ScratchDir::ScratchDir() : path_(folder_.Path().string()) {
  if (path_.empty()) throw std::runtime_error("no scratch folder could be made");
}

std::string ScratchDir::Write(const std::string& name, const std::string& content,
                              bool executable) {
  const std::string path = path_ + "/" + name;
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
  }
  if (executable) chmod(path.c_str(), 0700);
  return path;
}

std::string ScratchDir::Read(const std::string& name) const { return Slurp(path_ + "/" + name); }

CliRun RunCli(const std::vector<std::string>& arguments, const std::string& input,
              const std::map<std::string, std::string>& environment, int limitSeconds) {
  ScratchDir io;
  const std::string inPath = io.Write("stdin", input);
  const std::string outPath = io.path() + "/stdout";
  const std::string errPath = io.path() + "/stderr";

  std::map<std::string, std::string> merged;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string line = *entry;
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) merged[line.substr(0, equals)] = line.substr(equals + 1);
  }
  // The tests read English messages, whatever language the developer speaks;
  // a case that tests the language sets these itself.
  merged["LC_ALL"] = "";
  merged["LANGUAGE"] = "";
  merged["LC_MESSAGES"] = "C";
  for (const auto& [name, value] : environment) merged[name] = value;
  std::vector<std::string> envLines;
  for (const auto& [name, value] : merged) envLines.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& line : envLines) envp.push_back(line.data());
  envp.push_back(nullptr);

  std::vector<std::string> args = {TESSALY_CLI_PATH};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : args) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  // A session of its own: no controlling terminal, as under cron or a pipeline.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

  CliRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int error = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    run.err = "cannot start " + args[0];
    return run;
  }
  int status = 0;
  bool ended = false;
  while (!ended) {
    // Read before it is reaped: a high-water mark only misses the last moments.
    run.peakKiB = std::max(run.peakKiB, PeakKiBOf(pid));
    const pid_t waited = waitpid(pid, &status, WNOHANG);
    if (waited == pid) {
      ended = true;
    } else if (std::chrono::steady_clock::now() - start >
               tessaly::testing::Scaled(std::chrono::seconds(limitSeconds))) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (ended && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  run.out = Slurp(outPath);
  run.err = Slurp(errPath);
  return run;
}

long PeakKiBOf(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

int RunPrintedCommands(const std::string& commands, const std::string& folder, ScratchDir& scratch,
                       int limitSeconds) {
  const std::string script = scratch.Write("fetch.sh", commands);
  return tessaly::testing::RunShell(
      "/bin/sh '" + script + "' > log 2>&1",
      {.environment = {"PATH=/usr/bin:/bin", "HOME=" + folder}, .directory = folder},
      tessaly::testing::Scaled(std::chrono::seconds(limitSeconds)));
}

}  // namespace tessaly::cli::testing
