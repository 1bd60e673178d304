/*
 * Words failures and settings for the window in Chinese, keeping no state between calls. Neither
 * switch has a default, so the return after it answers for a value that no case names.
 */
#include "ui/aria2_failure_words.h"

#include "handoff/display_text.h"
#include "handoff/secret_mask.h"
#include "ui/utf8_text.h"

namespace tessaly {

QString Aria2FailureLine(const Aria2Reason& why, const std::string& rpcAddress) {
  // The user info is cut off before the address is shaped for display, so a name or password
  // written into it does not reach the window.
  const QString where = FromUtf8(DisplayText(WithoutUserInfo(rpcAddress), 200));
  switch (why.failure) {
    case Aria2Failure::none:
      // No failure gives an empty line.
      return {};
    case Aria2Failure::notUtf8:
      return QString::fromUtf8("这个下载含有无法交给 aria2 的字节（不是 UTF-8）");
    case Aria2Failure::notAGid:
      return QString::fromUtf8("这不是 aria2 的下载编号");
    case Aria2Failure::timedOut:
      return QString::fromUtf8("aria2（%1）没有及时回答").arg(where);
    case Aria2Failure::stopped:
      return QString::fromUtf8("对 aria2 的请求已停止");
    case Aria2Failure::certificateRejected:
      return QString::fromUtf8("aria2（%1）的 TLS 证书没有通过检查").arg(where);
    case Aria2Failure::unreachable:
      return QString::fromUtf8("连不上 aria2（%1）：aria2c 是否带 --enable-rpc 运行？").arg(where);
    case Aria2Failure::refusedSecret:
      return QString::fromUtf8("aria2（%1）拒绝了密钥（Unauthorized）").arg(where);
    case Aria2Failure::aria2Error:
      // Joined with + and not through arg, so a percent sign in aria2's own words stays as it
      // came. Without such words the line ends in "error".
      return QString::fromUtf8("aria2 拒绝了请求：") +
             (why.aria2Words.empty() ? QStringLiteral("error") : FromUtf8(why.aria2Words));
    case Aria2Failure::httpError:
      return QString::fromUtf8("aria2（%1）回答了 HTTP %2").arg(where).arg(why.httpStatus);
    case Aria2Failure::notJsonRpc:
      return QString::fromUtf8("aria2（%1）的回答不是 JSON-RPC").arg(where);
    case Aria2Failure::unexpected:
      return QString::fromUtf8("aria2 的回答出乎意料");
    case Aria2Failure::notMade:
      return QString::fromUtf8("无法发出对 aria2 的请求");
  }
  return QString::fromUtf8("aria2 出错");
}

QString Aria2SettingHint(Aria2Setting setting) {
  switch (setting) {
    case Aria2Setting::rpcAddress:
      return QString::fromUtf8("在“设置”中检查 aria2 RPC 地址");
    case Aria2Setting::secret:
      return QString::fromUtf8("在“设置”中检查 aria2 密钥");
    case Aria2Setting::none:
      break;
  }
  // Reached for none: an empty hint means there is no setting to point to.
  return {};
}

QString NoAria2ThreadLine() { return QString::fromUtf8("无法启动与 aria2 通信的线程"); }

}  // namespace tessaly
