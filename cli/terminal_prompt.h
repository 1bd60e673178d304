#pragma once
// Asks the person at the controlling terminal (/dev/tty, so that addresses may
// come from standard input): the description, the picture, then the code.

#include <mutex>

#include "cli/captcha_answer.h"

namespace tessaly::cli {

class TerminalPrompt : public CaptchaSource {
 public:
  TerminalPrompt();
  ~TerminalPrompt() override;
  TerminalPrompt(const TerminalPrompt&) = delete;
  TerminalPrompt& operator=(const TerminalPrompt&) = delete;

  CaptchaAnswer Answer(const CaptchaQuestion& question) override;

 private:
  bool Write(const std::string& text);
  // One line without its end; false at the end of input or on an error.
  bool ReadLine(std::string& line);

  std::mutex mutex_;  // one question on the terminal at a time
  int fd_ = -1;
  bool suggestedElsewhere_ = false;  // under mutex_
};

}  // namespace tessaly::cli
