/*
 * Cuts the three download addresses out of a GBK result page by the fixed text on either side of
 * each, and judges a refused captcha by the length of the decoded plain address.
 */
#include "workflow/result_page.h"

#include "text/base64.h"
#include "text/gbk_literal.h"
#include "text/markers.h"
#include "text/text_ops.h"

namespace tessaly {
namespace {

constexpr const char* kPlainLeft = "<a class=\"local\" href=\"";
constexpr const char* kPlainRight = "\" id=\"local_free";
constexpr const char* kThunderLeft = "thunderHref=\"";
constexpr const char* kFlashgetLeft = "Flashget_SetHref(this)\" fg=\"";
constexpr int kShortestAcceptedAddress = 6;

}  // namespace

Text ParsePlainAddress(const Text& resultPage) {
  return ToText(DecodeBase64(TextBetween(resultPage, kPlainLeft, kPlainRight)));
}

Text ParseThunderAddress(const Text& resultPage) {
  return TextBetween(resultPage, kThunderLeft, GbkLiteral("\">迅雷不限速下载"));
}

Text ParseFlashgetAddress(const Text& resultPage) {
  return TextBetween(resultPage, kFlashgetLeft, GbkLiteral("\">快车不限速下载"));
}

// A page without the link's markers yields an empty address, so 0 bytes counts as refused, as 5
// does; 6 is accepted.
bool IsCaptchaRejected(const Text& plainAddress) {
  return TextLength(plainAddress) < kShortestAcceptedAddress;
}

const Text& WrongCaptchaMessage() {
  return GbkLiteral("\r\n验证码输入错误\r\n重新点击 获取验证码");
}

}  // namespace tessaly
