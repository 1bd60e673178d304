#pragma once
// Lets a solver script answer the demo service's captchas without reading
// them: each captcha the service draws is re-encoded to JPEG exactly as the
// captcha step does and stored beside its code in a directory, where the
// solver finds its picture's twin byte for byte and prints the code. The
// service keeps one captcha per session and file, so parallel jobs that share
// a session ask it directly.

#include <atomic>
#include <string>

#include "demo/demo_service.h"

namespace tessaly::cli::testing {

class CaptchaRecorder {
 public:
  explicit CaptchaRecorder(std::string codeDir) : codeDir_(std::move(codeDir)) {}
  CaptchaRecorder(const CaptchaRecorder&) = delete;
  CaptchaRecorder& operator=(const CaptchaRecorder&) = delete;

  // Before the service starts; the recorder must outlive it.
  void Attach(demo::DemoService& service);
  int CaptchasServed() const { return captchas_; }

 private:
  void Record(const demo::IssuedCaptcha& captcha);

  std::string codeDir_;
  std::atomic<int> captchas_{0};
};

// A solver script for the directory: prints the code stored beside the twin
// of its picture, and notes each picture's path and mode in "seen".
std::string SolverScript(const std::string& codeDir);

}  // namespace tessaly::cli::testing
