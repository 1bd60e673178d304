#pragma once
// Texts and the addresses a queue takes from them, shared by the queue's own
// tests and the window's paste test: one table, one truth.

#include <string>
#include <vector>

namespace tessaly::testing {

struct PickerCase {
  const char* name;
  std::string text;
  std::vector<std::string> addresses;  // in order
};

// "http://" + host + "/file/…" addresses, a thunder link of
// http://a.example/x.rar and a forum's own address.
inline const char* const kThunderLink = "thunder://QUFodHRwOi8vYS5leGFtcGxlL3gucmFyWlo=";

inline std::string ForumPost(const std::string& host) {
  return "【分享】资料合集，共三卷\r\n第一卷：http://" + host +
         "/file/1001 提取码见下\n第二卷:http://" + host + "/file/1002。第三卷（" + "http://" +
         host + "/file/1003）\n迅雷专用：" + kThunderLink +
         "\n论坛规则请看 http://bbs.example.com/thread-42-1-1.html ，谢谢！\n再贴一次第一卷 http://" +
         host + "/file/1001";
}

inline std::vector<PickerCase> PickerCases() {
  const std::string host = "pan.example.com";
  return {
      {"ForumPostGivesExactlyTheFour",
       ForumPost(host),
       {"http://" + host + "/file/1001", "http://" + host + "/file/1002",
        "http://" + host + "/file/1003", kThunderLink}},
      {"OneAddressPerLineKeepsOrder",
       "http://a.example/file/3\nhttp://a.example/file/1\r\nhttp://a.example/file/2",
       {"http://a.example/file/3", "http://a.example/file/1", "http://a.example/file/2"}},
      {"SchemeAndHostCaseAreOneAddress",
       "HTTP://A.Example/file/7 http://a.example/file/7 a.example/file/7",
       {"HTTP://A.Example/file/7"}},
      {"PathCaseMakesAnotherFile", "http://a.example/file/Ab http://a.example/file/ab",
       {"http://a.example/file/Ab", "http://a.example/file/ab"}},
      {"NoSchemeNeedsAHostLikeName", "files/file/1 a.example/file/2",
       {"a.example/file/2"}},
      {"TrailingPunctuationIsProse", "see http://a.example/file/9, or (http://a.example/file/8).",
       {"http://a.example/file/9", "http://a.example/file/8"}},
      {"PageWithoutFileIdIsNoDownload", "http://a.example/file/ http://a.example/ http://a.example/file/?x",
       {}},
      {"OtherSchemesAreLeftAside", "ftp://a.example/file/1 javascript:alert(1)//a.example/file/2 "
       "file:///file/3", {}},
      {"LinksInAnyCase", "THUNDER://QUFodHRwOi8vYS5leGFtcGxlL3gucmFyWlo= qqdl://aGVsbG8=",
       {"THUNDER://QUFodHRwOi8vYS5leGFtcGxlL3gucmFyWlo=", "qqdl://aGVsbG8="}},
      {"TerminalEscapesEndAnAddress", "\x1b]52;c;http://a.example/file/5\x07",
       {"http://a.example/file/5"}},
      {"NothingInProse", "没有地址，只有文字。 nothing here", {}},
  };
}

}  // namespace tessaly::testing
