#pragma once
// Who answers a captcha: the person at the terminal or a solver program.

#include <string>

#include "text/types.h"

namespace tessaly::cli {

struct CaptchaQuestion {
  std::string pageAddress;  // as given, for the prompt
  std::string description;  // UTF-8
  Bytes picture;            // JPEG
  int attempt = 1;
  int attempts = 1;
  std::string previousFailure;  // why the attempt before this one failed
};

struct CaptchaAnswer {
  std::string code;     // UTF-8; empty when there is none
  std::string failure;  // why there is none, in plain words
  bool giveUp = false;  // no later attempt can be answered either
  // Asked for a new captcha in place of this one (Enter alone at the prompt):
  // no try is used up.
  bool newCaptcha = false;
};

class CaptchaSource {
 public:
  virtual ~CaptchaSource() = default;
  // May be called from several threads at once.
  virtual CaptchaAnswer Answer(const CaptchaQuestion& question) = 0;
};

}  // namespace tessaly::cli
