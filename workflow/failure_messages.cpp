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

Text PageAddressProblemWords(PageAddressProblem problem) {
  switch (problem) {
    case PageAddressProblem::none:
    case PageAddressProblem::notHttp:
      return {};
    case PageAddressProblem::empty:
      return GbkLiteral("地址是空的");
    case PageAddressProblem::tooLong:
      return GbkLiteral("地址太长");
    case PageAddressProblem::zeroByte:
      return GbkLiteral("地址含有零字节");
    case PageAddressProblem::notUtf8:
      return GbkLiteral("地址不是有效的 UTF-8 文本");
    case PageAddressProblem::noHost:
      return GbkLiteral("地址里没有主机名");
  }
  return {};
}

Text PageMissingLine(const PageArrival& arrival) {
  Text why;
  switch (arrival.kind) {
    case PageArrivalKind::came:
    case PageArrivalKind::notAsked:
      return {};
    case PageArrivalKind::notAnAddress: {
      const Text words = arrival.problem == PageAddressProblem::notHttp
                             ? GbkLiteral("它不是 http 或 https 地址")
                             : PageAddressProblemWords(arrival.problem);
      return ConcatText(GbkLiteral("这不是下载页面的地址："), words,
                        GbkLiteral("\r\n请输入文件下载页面的地址，再点击 获取验证码"));
    }
    case PageArrivalKind::failed:
      why = ExchangeFailureLine(arrival.outcome);
      break;
    case PageArrivalKind::emptyAnswer:
      why = GbkLiteral("服务器的回应是空的");
      break;
    case PageArrivalKind::noFileMarkers:
      why = GbkLiteral("这一页里没有文件的信息，文件可能已经不在了");
      break;
  }
  return ConcatText(GbkLiteral("下载页面没有取到："), why,
                    GbkLiteral("\r\n请检查页面地址，再点击 获取验证码"));
}

const Text& ImageLibraryMissingLine() {
  return GbkLiteral("无法加载 libgd (libgd.so.3)，不能显示验证码");
}

}  // namespace tessaly
