#pragma once
// How the service's answer to the confirmation form is read: the three
// download addresses and the sign of a refused captcha. Pure functions on GBK
// Text; what cannot be found is the empty Text.

#include "text/types.h"

namespace tessaly {

// The Base64 piece of the plain-address link, decoded; it ends at the first
// zero byte of the decoded bytes.
Text ParsePlainAddress(const Text& resultPage);
// The Thunder and FlashGet addresses, unchanged (the Thunder one is not decoded).
Text ParseThunderAddress(const Text& resultPage);
Text ParseFlashgetAddress(const Text& resultPage);
// The service refused the captcha when the plain address has fewer than 6 bytes.
bool IsCaptchaRejected(const Text& plainAddress);
// "\r\n验证码输入错误\r\n重新点击 获取验证码"
const Text& WrongCaptchaMessage();

}  // namespace tessaly
