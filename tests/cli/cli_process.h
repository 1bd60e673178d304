#pragma once
// Runs tessaly-cli as a subprocess, as a script would: arguments, standard
// input from a file, both output streams collected, a bounded wait.

#include <map>
#include <string>
#include <vector>

#include "tests/support/temporary_folder.h"

namespace tessaly::cli::testing {

struct CliRun {
  int exitCode = -1;  // -1 when it had to be killed
  std::string out;
  std::string err;
  double seconds = 0;
  long peakKiB = 0;  // its peak resident memory, as last read while it ran
};

// A running process's peak resident memory (VmHWM); 0 once it has ended.
long PeakKiBOf(int pid);

// `input` is fed as standard input; `environment` adds to (or replaces in) this
// process's environment. Killed after `limitSeconds`.
CliRun RunCli(const std::vector<std::string>& arguments, const std::string& input = {},
              const std::map<std::string, std::string>& environment = {}, int limitSeconds = 60);

// A scratch directory, removed with everything in it at the end; throws when
// none could be made.
class ScratchDir {
 public:
  ScratchDir();
  const std::string& path() const { return path_; }
  std::string Write(const std::string& name, const std::string& content, bool executable = false);
  std::string Read(const std::string& name) const;

 private:
  tessaly::testing::TemporaryFolder folder_;
  std::string path_;
};

// Runs printed commands with /bin/sh in `folder`, as a user pasting them
// there would: PATH=/usr/bin:/bin, HOME the folder, the shell's output in
// "log" there. The shell's status (-1 when it had to be killed).
int RunPrintedCommands(const std::string& commands, const std::string& folder, ScratchDir& scratch,
                       int limitSeconds);

}  // namespace tessaly::cli::testing
