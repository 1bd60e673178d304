#pragma once
// Ctrl-C ends the program at once, as closing the window does; so do a
// closed terminal and a request to terminate. The handler does only what is
// async-signal-safe: it erases the batch's progress line, resets the
// terminal's colours when a picture was drawn, kills running solvers, removes the captcha files and
// calls _exit (130 after Ctrl-C, 128 + the signal's number otherwise). What it needs is registered
// here beforehand.

#include <sys/types.h>

#include <string>

namespace tessaly::cli {

constexpr int kInterruptedExit = 130;

// False when a handler could not be installed.
bool InstallInterruptHandler();

// A picture's colours went to this terminal descriptor.
void NotePictureDrawn(int terminalFd);
// The batch's progress line is on this terminal descriptor (-1: it is not):
// the handler erases it, so the shell's prompt does not land behind it.
void NoteProgressLine(int terminalFd);

// A scratch file or a solver's process group that Ctrl-C must clean up.
// Register answers a slot for Forget; -1 when all slots are taken (the file is
// then only removed by its owner).
int RegisterScratchFile(const std::string& path);
void ForgetScratchFile(int slot);
int RegisterSolver(pid_t processGroup);
void ForgetSolver(int slot);

}  // namespace tessaly::cli
