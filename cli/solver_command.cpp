#include "cli/solver_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/interruption.h"
#include "cli/terminal_text.h"
#include "translation/translation.h"

extern char** environ;

namespace tessaly::cli {
namespace {

// The solver is someone else's program, perhaps the client of an online
// service: it gets the environment without the aria2 daemon's secret, nor its
// address, which may hold a user and password of its own.
std::vector<char*> SolverEnvironment() {
  static constexpr std::string_view kSecrets[] = {"TESSALY_ARIA2_SECRET=", "TESSALY_ARIA2_RPC="};
  std::vector<char*> environment;
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (std::none_of(std::begin(kSecrets), std::end(kSecrets), [entry](std::string_view secret) {
          return std::string_view(*entry).substr(0, secret.size()) == secret;
        }))
      environment.push_back(*entry);
  environment.push_back(nullptr);
  return environment;
}

using Clock = std::chrono::steady_clock;
constexpr std::size_t kMaxLineBytes = 256;

class ScopedFd {
 public:
  explicit ScopedFd(int fd = -1) : fd_(fd) {}
  ~ScopedFd() { Reset(); }
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  int get() const { return fd_; }
  void Reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// The picture in a file only this user can read, removed when this ends.
class PictureFile {
 public:
  explicit PictureFile(const Bytes& picture) {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern =
        std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/tessaly-captcha-XXXXXX.jpg";
    const ScratchFile made = CreateScratchFile(pattern, 4);  // mode 0600
    if (made.fd < 0) {
      error_ = Filled(Tr("cannot create the captcha file: %s"), {std::strerror(made.error)});
      return;
    }
    path_ = pattern;
    slot_ = made.slot;
    const int fd = made.fd;
    ScopedFd file(fd);
    std::string_view left = picture.view();
    while (!left.empty()) {
      const ssize_t written = write(fd, left.data(), left.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        error_ = Filled(Tr("cannot write the captcha file: %s"), {std::strerror(errno)});
        return;
      }
      left.remove_prefix(static_cast<std::size_t>(written));
    }
  }
  ~PictureFile() {
    if (!path_.empty()) unlink(path_.c_str());
    ForgetScratchFile(slot_);
  }
  PictureFile(const PictureFile&) = delete;
  PictureFile& operator=(const PictureFile&) = delete;

  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }

 private:
  std::string path_;
  std::string error_;
  int slot_ = -1;
};

struct Spawned {
  pid_t pid = -1;
  std::string error;
};

// Runs the command in a process group of its own (so a time-out ends whatever
// it started too), standard input from /dev/null, standard output into `out`,
// standard error ours. Every other descriptor is closed in the child: other
// jobs' connections to the service and libcurl's own socket pairs are not
// close-on-exec, and they are no business of the solver's.
Spawned Spawn(const std::string& command, const std::string& argument, int out) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return {-1, Tr("cannot prepare the solver")};
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return {-1, Tr("cannot prepare the solver")};
  }
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);  // ignored here, but not for the solver
  sigaddset(&defaults, SIGINT);
  // Here every thread blocks the signals a thread of ours waits for; the
  // solver starts with none blocked, as any program expects to.
  sigset_t none;
  sigemptyset(&none);
  bool ready =
      posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO) == 0 &&
      posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
      posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1) == 0 &&
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF |
                                                POSIX_SPAWN_SETSIGMASK) == 0 &&
      posix_spawnattr_setpgroup(&attributes, 0) == 0 &&
      posix_spawnattr_setsigdefault(&attributes, &defaults) == 0 &&
      posix_spawnattr_setsigmask(&attributes, &none) == 0;
  Spawned spawned;
  if (!ready) {
    spawned.error = Tr("cannot prepare the solver");
  } else {
    std::string program = command;
    std::string path = argument;
    char* argv[] = {program.data(), path.data(), nullptr};
    std::vector<char*> environment = SolverEnvironment();
    const int error = posix_spawnp(&spawned.pid, command.c_str(), &actions, &attributes, argv,
                                   environment.data());
    if (error != 0) {
      spawned.pid = -1;
      spawned.error =
          Filled(Tr("cannot run the captcha solver '%s': %s"), {command, std::strerror(error)});
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return spawned;
}

int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() <= 0 ? 0 : static_cast<int>(left.count());
}

struct SolverEnd {
  bool inTime = false;    // it ended, or answered, before the deadline
  std::string line;       // the first line it printed
  bool lingered = false;  // it printed its line and was still running after a grace
};

// Reads the solver's output until it has ended or its first line is whole:
// that line is the answer, and the rest is read and dropped, so that a solver
// that prints much is not stopped by a full pipe. A solver still running a
// short grace after its line lingers (it is ended by the caller): its answer
// counts all the same. A child the solver left behind may hold the pipe open:
// the turn ends when the solver has ended and its output so far is read, not
// at the pipe's end. The solver is left to the caller to reap.
SolverEnd AwaitSolver(pid_t pid, int fd, Clock::time_point deadline) {
  // How often the solver is looked at while its output stays quiet.
  constexpr int kLookMs = 10;
  // Long enough for a solver that exits right after its line to be seen
  // ending, so its exit status still counts.
  constexpr auto kGraceAfterLine = std::chrono::milliseconds(200);
  SolverEnd end;
  bool lineEnded = false;
  Clock::time_point lineEndedAt;
  bool outputOpen = true;
  bool ended = false;
  for (;;) {
    if (!ended) {
      // Seen ended but not reaped: until the caller forgets it, its id must
      // stay its own.
      siginfo_t info{};
      const int waited = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
      if ((waited == 0 && info.si_pid == pid) || (waited < 0 && errno != EINTR)) ended = true;
    }
    if (lineEnded && !ended && Clock::now() >= lineEndedAt + kGraceAfterLine) {
      end.lingered = true;
      break;
    }
    if (Clock::now() >= deadline) return end;
    if (!outputOpen) {
      if (ended) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(kLookMs));
      continue;
    }
    // Once it has ended, only what is already written is read.
    pollfd poller{fd, POLLIN, 0};
    const int ready = poll(&poller, 1, ended ? 0 : std::min(kLookMs, MillisecondsUntil(deadline)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return end;
    if (ready == 0) {
      if (ended) break;
      continue;
    }
    char buffer[4096];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      outputOpen = false;
      continue;
    }
    for (ssize_t i = 0; i < got && !lineEnded; ++i) {
      if (buffer[i] == '\n') {
        lineEnded = true;
        lineEndedAt = Clock::now();
      } else if (end.line.size() < kMaxLineBytes) {
        end.line += buffer[i];
      }
    }
  }
  end.inTime = true;
  return end;
}

}  // namespace

std::string SolverProgramProblem(const std::string& command) {
  const auto runnable = [](const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
  };
  const auto failed = [&command](const char* why) {
    return Filled(Tr("cannot run the captcha solver '%s': %s"), {ShownInLine(command), why});
  };
  if (command.find('/') != std::string::npos) {
    if (runnable(command)) return {};
    return failed(access(command.c_str(), F_OK) == 0 ? std::strerror(EACCES)
                                                     : std::strerror(ENOENT));
  }
  // As posix_spawnp looks for it.
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "/bin:/usr/bin";
  while (true) {
    const std::size_t colon = folders.find(':');
    std::string folder(folders.substr(0, colon));
    if (folder.empty()) folder = ".";
    if (runnable(folder + "/" + command)) return {};
    if (colon == std::string_view::npos) break;
    folders.remove_prefix(colon + 1);
  }
  return failed(Tr("no such program on PATH"));
}

SolverCommand::SolverCommand(std::string command, std::chrono::seconds timeout)
    : command_(std::move(command)), timeout_(timeout) {}

CaptchaAnswer SolverCommand::Answer(const CaptchaQuestion& question) {
  PictureFile picture(question.picture);
  if (!picture.error().empty()) return {{}, picture.error(), false};

  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0)
    return {{}, Filled(Tr("cannot make a pipe for the solver: %s"), {std::strerror(errno)}), false};
  ScopedFd readEnd(ends[0]);
  ScopedFd writeEnd(ends[1]);
  std::string spawnError;
  const StartedSolver solver = StartRegisteredSolver([&] {
    Spawned spawned = Spawn(command_, picture.path(), writeEnd.get());
    spawnError = std::move(spawned.error);
    return spawned.pid;
  });
  writeEnd.Reset();  // the solver holds the only write end now
  if (solver.ending) return {{}, Tr("the program is ending"), true};
  if (solver.group < 0) return {{}, spawnError, true};

  const SolverEnd end = AwaitSolver(solver.group, readEnd.get(), Clock::now() + timeout_);
  readEnd.Reset();  // a child left behind that writes on gets a broken pipe, not us
  const bool inTime = end.inTime;
  if (!inTime || end.lingered) kill(-solver.group, SIGKILL);
  ForgetSolver(solver.slot);
  int status = -1;
  while (waitpid(solver.group, &status, 0) < 0) {
    if (errno == EINTR) continue;
    status = -1;
    break;
  }
  if (end.lingered) status = 0;  // ended by us after it answered

  if (!inTime)
    return {{},
            Filled(Tr("the captcha solver gave no answer within %s s and was stopped"),
                   {std::to_string(timeout_.count())}),
            false};
  if (status == -1) return {{}, Tr("the captcha solver could not be waited for"), false};
  if (WIFSIGNALED(status))
    return {{},
            Filled(Tr("the captcha solver was ended by signal %s"),
                   {std::to_string(WTERMSIG(status))}),
            false};
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
    return {{},
            Filled(Tr("the captcha solver failed with exit status %s"),
                   {std::to_string(WEXITSTATUS(status))}),
            false};
  const std::string code = TrimmedLine(end.line);
  if (code.empty()) return {{}, Tr("the captcha solver printed no answer"), false};
  return {code, {}, false};
}

}  // namespace tessaly::cli
