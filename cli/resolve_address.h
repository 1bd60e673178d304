#pragma once
// One page address, resolved as the window does it: the captcha step, an
// answer from the terminal or the solver, the address step; after a refused
// captcha a new one, up to the number of retries.

#include <functional>
#include <string>

#include "cli/address_result.h"
#include "cli/captcha_answer.h"
#include "workflow/settings.h"

namespace tessaly::cli {

struct ResolveOptions {
  int retries = 2;
  std::string captchaFile;  // each captcha picture also written here, when given
  // Called once the first captcha step has ended (or the address failed before it).
  std::function<void()> afterFirstCaptchaStep;
};

// Longer page addresses are refused before anything is sent.
constexpr std::size_t kMaxAddressBytes = 8192;

AddressResult ResolveAddress(const std::string& pageAddress, const Settings& settings,
                             CaptchaSource& answers, const ResolveOptions& options);

}  // namespace tessaly::cli
