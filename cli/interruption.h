#pragma once
// Ctrl-C ends the program at once, as closing the window does; so do a
// closed terminal (SIGHUP) and a request to terminate (SIGTERM). These
// signals are blocked in every thread, and one thread waits for them: a
// signal is a message, not an interrupt. That thread takes the lock below,
// marks the program as ending, erases the batch's progress line, resets the
// terminal's colours when a picture was drawn, removes the captcha files,
// kills the solvers' process groups and exits (130 after Ctrl-C, 128 + the
// signal's number otherwise), all without giving the lock back. Every step
// that makes a captcha file or starts a solver does it under the same lock,
// registering it in the same breath, and refuses once the program is ending:
// nothing is made that the ending does not see.

#include <sys/types.h>

#include <functional>
#include <string>

namespace tessaly::cli {

constexpr int kInterruptedExit = 130;

// Blocks the signals in the calling thread (every thread started after
// inherits that) and starts the thread that waits for them; also ignores
// SIGPIPE. Called first in main, before any other thread. False when it could
// not be done.
bool StartInterruptionWatch();

// Whether a signal came: the program is ending, and no job starts new work.
bool Ending();

// A picture's colours went to this terminal descriptor.
void NotePictureDrawn(int terminalFd);

// Runs `write`, which draws or erases the batch's progress line on
// `terminalFd`, and notes whether the line is then on the screen; does
// nothing once the program is ending, so no line comes back after the ending
// erased it.
void ChangeProgressLine(int terminalFd, bool shownAfter, const std::function<void()>& write);

// A file made and registered in one step under the ending's lock.
struct ScratchFile {
  int fd = -1;    // open for writing, close-on-exec; the caller closes it
  int slot = -1;  // for ForgetScratchFile
  int error = 0;  // errno when none was made; ECANCELED once the program is ending
};
// `pattern` ends in "XXXXXX" and then `suffixLength` bytes; the file is made
// as mkostemps makes it (mode 0600) and `pattern` becomes its name.
ScratchFile CreateScratchFile(std::string& pattern, int suffixLength);
// The file is no longer the ending's to remove (its owner removed or kept it).
void ForgetScratchFile(int slot);

// Runs `spawn`, which starts a solver in a process group of its own and
// answers the group's id (-1 when it could not), under the ending's lock, and
// registers the group in the same step. The slot is for ForgetSolver; -1 with
// no group started once the program is ending.
struct StartedSolver {
  pid_t group = -1;
  int slot = -1;
  bool ending = false;
};
StartedSolver StartRegisteredSolver(const std::function<pid_t()>& spawn);
// Before the solver is reaped: its id is then still its own, never another
// process's that the ending could kill.
void ForgetSolver(int slot);

}  // namespace tessaly::cli
