#include "ui/link_words.h"

#include "handoff/display_text.h"
#include "handoff/handoff_record.h"
#include "text/code_pages.h"
#include "text/gbk_literal.h"
#include "text/text_ops.h"
#include "workflow/failure_messages.h"

namespace tessaly {
namespace {

// The label is a few lines high: a longer address is cut there, and the boxes
// hold it whole.
constexpr std::size_t kShownAddressBytes = 240;

const char* WrapperWord(LinkWrapper wrapper) {
  switch (wrapper) {
    case LinkWrapper::thunder:
      return "迅雷";
    case LinkWrapper::flashget:
      return "快车";
    case LinkWrapper::qqdl:
      return "QQ 旋风";
  }
  // Reached only by a value outside the enumerators; with no default label, compilers can warn
  // when a new enumerator has no word.
  return "";
}

// What follows the wrappers' names: what the link holds, and what takes it.
const char* KindWords(LinkKind kind) {
  switch (kind) {
    case LinkKind::fileAddress:
      return "链接：";
    case LinkKind::magnet:
      return "链接，里面是磁力链接（可发送到 aria2，以 BitTorrent 下载）：";
    case LinkKind::ed2k:
      return "链接，里面是 ed2k 电驴链接（要用 aMule 一类的程序下载）：";
  }
  return "链接：";
}

const char* RefusalWordsOf(LinkRefusal refusal) {
  switch (refusal) {
    case LinkRefusal::notALink:
      return "这不是下载页面地址，也不是迅雷、快车或 QQ 旋风链接";
    case LinkRefusal::tooLong:
      return "链接太长，没有解开";
    case LinkRefusal::empty:
      return "链接是空的";
    case LinkRefusal::notBase64:
      return "链接不是有效的 Base64 编码";
    case LinkRefusal::markersMissing:
      return "链接缺少迅雷或快车的首尾标记";
    case LinkRefusal::nestedTooDeep:
      return "链接套了太多层，没有解开";
    case LinkRefusal::schemeNotAllowed:
      return "链接里的地址不是 http、https 或 ftp 地址，也不是磁力链接或 ed2k 文件链接";
    case LinkRefusal::controlBytes:
      return "链接里的地址含有控制字符";
    case LinkRefusal::noHost:
      return "链接里的地址没有可以确定的主机";
  }
  return "";
}

}  // namespace

Text DecodedLinkLine(const DecodedLink& link) {
  Text words = GbkLiteral("已解开");
  for (std::size_t i = 0; i < link.wrappers.size(); ++i) {
    if (i > 0) words = ConcatText(words, GbkLiteral("里的"));
    words = ConcatText(words, GbkLiteral(WrapperWord(link.wrappers[i])));
  }
  words = ConcatText(words, GbkLiteral(KindWords(link.kind)));
  const std::string shown = DisplayText(ShownLinkAddress(link), kShownAddressBytes);
  words = ConcatText(words, Utf8BytesToGbk(Bytes(shown)));
  // The name as text, as tessaly-cli's "name" gives it, where the address
  // holds it percent-encoded.
  const std::string name = ReadableFileName(Text(link.requestAddress));
  if (name.empty()) return words;
  return ConcatText(words, GbkLiteral("\r\n文件名："),
                    Utf8BytesToGbk(Bytes(DisplayText(name, kShownAddressBytes))));
}

Text RefusedLinkLine(LinkRefusal refusal) {
  return ConcatText(GbkLiteral("没有打开这个链接："), GbkLiteral(RefusalWordsOf(refusal)));
}

Text RefusedAddressLine(PageAddressProblem problem) {
  // Another scheme: the text is neither kind, as the window always said.
  if (problem == PageAddressProblem::notHttp) return RefusedLinkLine(LinkRefusal::notALink);
  return ConcatText(GbkLiteral("没有打开这个地址："), PageAddressProblemWords(problem));
}

}  // namespace tessaly
