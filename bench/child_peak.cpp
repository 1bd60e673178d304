// Runs a program and writes "<exit status> <peak resident KiB> <CPU seconds>"
// to a file: `child_peak OUTFILE PROGRAM [ARGUMENT]...`. The peak is the
// child's ru_maxrss from wait4; the CPU time is its user and system time,
// with that of the programs it started and waited for. A child started straight from a benchmark
// would be charged the benchmark's own peak (at exec the kernel keeps the larger of the old and the
// new image's), so the program is started from this small one instead. Standard streams are passed
// on.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const pid_t pid = fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    execv(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  pid_t waited = -1;
  do {
    waited = wait4(pid, &status, 0, &usage);
  } while (waited < 0 && errno == EINTR);
  if (waited != pid) return 2;
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) return 2;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const auto seconds = [](const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; };
  const bool written = std::fprintf(out, "%d %ld %.6f\n", code, usage.ru_maxrss,
                                    seconds(usage.ru_utime) + seconds(usage.ru_stime)) > 0;
  return std::fclose(out) == 0 && written ? 0 : 2;
}
