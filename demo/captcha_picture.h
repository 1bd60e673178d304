#pragma once
// The captcha the demo service draws: the code in large letters over random
// lines, as a PNG.

#include <string>

namespace tessaly::demo {

// The PNG's bytes.
std::string CaptchaPng(const std::string& code);

}  // namespace tessaly::demo
