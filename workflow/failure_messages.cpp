/*
 * Turns the way an exchange ended into a line of text, with a variant for the captcha picture and
 * a fixed line for a missing image library.
 */
#include "workflow/failure_messages.h"

#include "text/gbk_literal.h"
#include "text/text_ops.h"
#include "web/timed_request.h"

namespace tessaly {

Text ExchangeFailureLine(const ExchangeOutcome& outcome) {
  switch (outcome.end) {
    case ExchangeEnd::answered:
    case ExchangeEnd::stopped:
    case ExchangeEnd::blankAddress:
      // Empty means there is nothing to report; CaptchaFailureLine tests for it so that no bare
      // prefix comes out.
      return {};
    case ExchangeEnd::timedOut:
      return TimeoutMessage();
    case ExchangeEnd::httpError:
      return ConcatText(GbkLiteral("服务器返回 HTTP 状态 "), ToText(outcome.status));
    case ExchangeEnd::couldNotConnect:
      return GbkLiteral("无法连接到服务器");
    case ExchangeEnd::cutOff:
      return GbkLiteral("服务器的回应中途断开，没有收全");
    case ExchangeEnd::tooLarge:
      return GbkLiteral("服务器的回应过大，已放弃");
    case ExchangeEnd::noLibrary:
      return GbkLiteral("无法加载 libcurl (libcurl.so.4)，不能联网");
    case ExchangeEnd::certificateRejected:
    case ExchangeEnd::failed:
      break;
  }
  return GbkLiteral("请求未能完成");
}

Text CaptchaFailureLine(const ExchangeOutcome& outcome) {
  const Text line = ExchangeFailureLine(outcome);
  // A time-out or a missing libcurl keeps its line as it is; an HTTP error with status 404 becomes
  // "验证码图片：服务器返回 HTTP 状态 404".
  if (line.empty() || outcome.end == ExchangeEnd::timedOut || outcome.end == ExchangeEnd::noLibrary)
    return line;
  return ConcatText(GbkLiteral("验证码图片："), line);
}

const Text& ImageLibraryMissingLine() {
  return GbkLiteral("无法加载 libgd (libgd.so.3)，不能显示验证码");
}

}  // namespace tessaly
