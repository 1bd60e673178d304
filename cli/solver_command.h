#pragma once
// Hands each captcha to a solver program: the picture goes into a private
// temporary file (0600, removed afterwards), the program runs with that
// file's path as its one argument and no shell, and the first line it prints
// is the code: reading stops there, and a solver still running shortly after
// it is ended. Answer gives the code, or the reason there is none: a solver
// that prints nothing, ends with a status other than 0 or outlives its
// time-out (it is then killed) fails that attempt; one that cannot be started
// gives up the address.

#include <chrono>
#include <string>

#include "cli/captcha_answer.h"

namespace tessaly::cli {

// Why the solver cannot be run at all (no such program, or not executable),
// in one line; empty when it can.
std::string SolverProgramProblem(const std::string& command);

class SolverCommand : public CaptchaSource {
 public:
  SolverCommand(std::string command, std::chrono::seconds timeout);

  CaptchaAnswer Answer(const CaptchaQuestion& question) override;

 private:
  std::string command_;
  std::chrono::seconds timeout_;
};

}  // namespace tessaly::cli
