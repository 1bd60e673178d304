#include "tests/cli/list_feed.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "tests/cli/cli_process.h"
#include "tests/support/time_scale.h"

extern char** environ;

namespace tessaly::cli::testing {
namespace {

constexpr auto kLookEvery = std::chrono::milliseconds(100);

// This environment; a sanitizer's quarantine of freed blocks would hide what
// the program keeps, so it is kept small.
std::vector<std::string> ChildEnvironment() {
  std::vector<std::string> environment;
  std::string asan = "ASAN_OPTIONS=quarantine_size_mb=16";
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (text.rfind("ASAN_OPTIONS=", 0) == 0)
      asan = text + ":quarantine_size_mb=16";
    else
      environment.push_back(text);
  }
  environment.push_back(asan);
  return environment;
}

// Writes `lines` copies of `line`; false once the reader went away.
bool WriteLines(int fd, const std::string& line, std::size_t lines) {
  // The reader may end early: a write then fails instead of ending this process.
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
  constexpr std::size_t kBlockLines = 4096;
  std::string block;
  for (std::size_t i = 0; i < kBlockLines; ++i) block += line;
  for (std::size_t left = lines; left > 0;) {
    const std::size_t count = std::min(left, kBlockLines);
    const std::size_t size = count * line.size();
    for (std::size_t done = 0; done < size;) {
      const ssize_t written = write(fd, block.data() + done, size - done);
      if (written <= 0) {
        const timespec none{};
        sigtimedwait(&pipeSignal, nullptr, &none);  // the pending one, if any
        return false;
      }
      done += static_cast<std::size_t>(written);
    }
    left -= count;
  }
  return true;
}

}  // namespace

ListFeed FeedList(const std::string& line, std::size_t lines) {
  ListFeed feed;
  int in[2];
  int err[2];
  if (pipe2(in, O_CLOEXEC) != 0) return feed;
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return feed;
  }
  std::vector<std::string> environment = ChildEnvironment();
  std::vector<char*> envp;
  for (std::string& text : environment) envp.push_back(text.data());
  envp.push_back(nullptr);
  std::string program = TESSALY_CLI_PATH;
  char* argv[] = {program.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(err[1]);
  if (spawned != 0) {
    close(in[1]);
    close(err[0]);
    return feed;
  }

  std::atomic<bool> written{false};
  std::thread writer([&] {
    WriteLines(in[1], line, lines);
    written = true;
  });
  // The input is closed once every line is answered, or once the program has
  // answered nothing for a while after the last line went in (a program that
  // reads the whole list first answers only then).
  const auto patience = tessaly::testing::Scaled(std::chrono::seconds(5));
  auto lastAnswer = std::chrono::steady_clock::now();
  bool inputOpen = true;
  auto lastLook = lastAnswer;
  // A program that hangs with its standard error open must not hang the test.
  const auto giveUp = lastAnswer + tessaly::testing::Scaled(std::chrono::seconds(240));
  for (;;) {
    if (std::chrono::steady_clock::now() > giveUp) {
      kill(pid, SIGKILL);
      break;
    }
    // Looked at now and then too, for a program that grows after its input ended.
    if (const auto now = std::chrono::steady_clock::now(); now - lastLook > kLookEvery) {
      feed.peakKiB = std::max(feed.peakKiB, PeakKiBOf(pid));
      lastLook = now;
    }
    pollfd poller{err[0], POLLIN, 0};
    const int ready = poll(&poller, 1, 100);
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0) {
      char buffer[65536];
      const ssize_t got = read(err[0], buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      feed.errLines += static_cast<std::size_t>(std::count(buffer, buffer + got, '\n'));
      lastAnswer = std::chrono::steady_clock::now();
    }
    if (inputOpen && written &&
        (feed.errLines >= lines || std::chrono::steady_clock::now() - lastAnswer > patience)) {
      // The program waits for more input: its peak so far is final.
      feed.peakKiB = std::max(feed.peakKiB, PeakKiBOf(pid));
      writer.join();
      close(in[1]);
      inputOpen = false;
    }
  }
  close(err[0]);
  if (inputOpen) {
    writer.join();
    close(in[1]);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) feed.exitCode = WEXITSTATUS(status);
  return feed;
}

}  // namespace tessaly::cli::testing
