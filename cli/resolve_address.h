#pragma once
// One page address, resolved as the window does it: the captcha step, an
// answer from the terminal or the solver, the address step; after a refused
// captcha a new one, up to the number of retries. An address the page address
// rule (web/page_address.h) refuses is never sent.

#include <functional>
#include <string>

#include "cli/address_result.h"
#include "cli/captcha_answer.h"
#include "queue/page_verdict.h"
#include "web/page_address.h"
#include "workflow/settings.h"

namespace tessaly::cli {

struct ResolveOptions {
  int retries = kWrongCodeRetries;
  // Each captcha picture also written here, when given: into a new file in the
  // same folder first, then renamed over it, so that the file always holds one
  // whole picture even while parallel jobs write theirs.
  std::string captchaFile;
  // Called after each captcha step that got a captcha picture from the
  // service: its session cookie is in the store by then.
  std::function<void()> captchaCame;
};

// Longer page addresses are refused before anything is sent.
constexpr std::size_t kMaxAddressBytes = kLongestPageAddress;

AddressResult ResolveAddress(const std::string& pageAddress, const Settings& settings,
                             CaptchaSource& answers, const ResolveOptions& options);

}  // namespace tessaly::cli
