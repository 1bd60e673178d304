#include "tests/cli/captcha_recorder.h"

#include <cstdio>
#include <fstream>

#include "image/captcha_image.h"

namespace tessaly::cli::testing {

void CaptchaRecorder::Attach(demo::DemoService& service) {
  service.SetCaptchaObserver([this](const demo::IssuedCaptcha& captcha) { Record(captcha); });
}

void CaptchaRecorder::Record(const demo::IssuedCaptcha& captcha) {
  const int number = ++captchas_;
  Bytes jpeg;
  if (!ReencodeImage(Bytes(captcha.png), 2, {}, &jpeg)) return;
  // Named by size first, so the solver compares against a handful of
  // pictures, not every one drawn so far.
  const std::string stem =
      codeDir_ + "/" + std::to_string(jpeg.str().size()) + "-" + std::to_string(number);
  std::ofstream(stem + ".code") << captcha.code << "\n";
  // The picture last: once it is there, its code is too.
  std::ofstream(stem + ".tmp", std::ios::binary) << jpeg.str();
  std::rename((stem + ".tmp").c_str(), (stem + ".jpg").c_str());
}

std::string SolverScript(const std::string& codeDir) {
  return "#!/bin/sh\n"
         "echo \"$1 $(stat -c %a \"$1\")\" >> '" +
         codeDir +
         "/seen'\n"
         "for picture in '" +
         codeDir +
         "'/$(stat -c %s \"$1\")-*.jpg; do\n"
         "  if cmp -s \"$picture\" \"$1\"; then cat \"${picture%.jpg}.code\"; exit 0; fi\n"
         "done\n"
         "exit 3\n";
}

}  // namespace tessaly::cli::testing
