#include <gtest/gtest.h>

#include "tests/support/bytes_literal.h"
#include "text/gbk_literal.h"
#include "text/text_ops.h"
#include "workflow/result_page.h"

namespace tessaly {
namespace {

// A result page as the service writes it, in UTF-8 before the step converts it.
Text ResultPage(const char* plainBase64, bool thunder = true, bool flashget = true) {
  std::string page = "<html><body>";
  if (plainBase64 != nullptr)
    page += std::string("<a class=\"local\" href=\"") + plainBase64 + "\" id=\"local_free\">go</a>";
  if (thunder) page += "<a thunderHref=\"thunder://QUFodHRw\">迅雷不限速下载</a>";
  if (flashget)
    page += "<a onclick=\"Flashget_SetHref(this)\" fg=\"flashget://W0ZMQVNI\">快车不限速下载</a>";
  return GbkLiteral(page + "</body></html>");
}

TEST(ResultPage, ReadsAllThreeAddresses) {
  // aHR0cDovL2gvZi56aXA= is "http://h/f.zip".
  const Text page = ResultPage("aHR0cDovL2gvZi56aXA=");
  EXPECT_EQ(ParsePlainAddress(page), "http://h/f.zip");
  EXPECT_EQ(ParseThunderAddress(page), "thunder://QUFodHRw");
  EXPECT_EQ(ParseFlashgetAddress(page), "flashget://W0ZMQVNI");
  EXPECT_FALSE(IsCaptchaRejected(ParsePlainAddress(page)));
}

TEST(ResultPage, OnlyThunderPairPresent) {
  const Text page = ResultPage(nullptr, true, false);
  EXPECT_EQ(ParsePlainAddress(page), "");
  EXPECT_EQ(ParseThunderAddress(page), "thunder://QUFodHRw");
  EXPECT_EQ(ParseFlashgetAddress(page), "");
  EXPECT_TRUE(IsCaptchaRejected(ParsePlainAddress(page)));
}

TEST(ResultPage, RejectionThresholdIsSixBytes) {
  EXPECT_EQ(ParsePlainAddress(ResultPage("YWJjZGU=")), "abcde");  // 5 bytes
  EXPECT_TRUE(IsCaptchaRejected("abcde"));
  EXPECT_EQ(ParsePlainAddress(ResultPage("YWJjZGVm")), "abcdef");  // 6 bytes
  EXPECT_FALSE(IsCaptchaRejected("abcdef"));
  EXPECT_TRUE(IsCaptchaRejected(""));
}

TEST(ResultPage, DecodedZeroByteCutsTheAddress) {
  // "abcdefg\0hij": the address ends before the zero byte, and the length test
  // applies to the shorter text.
  EXPECT_EQ(ParsePlainAddress(ResultPage("YWJjZGVmZwBoaWo=")), "abcdefg");
  EXPECT_EQ(ParsePlainAddress(ResultPage("YWJjAGRlZmdo")), "abc");
}

TEST(ResultPage, WrongCaptchaMessageBytes) {
  // "\r\n验证码输入错误\r\n重新点击 获取验证码" in GBK, written out byte by byte.
  EXPECT_EQ(WrongCaptchaMessage(),
            testing::RawText({0x0D, 0x0A, 0xD1, 0xE9, 0xD6, 0xA4, 0xC2, 0xEB, 0xCA, 0xE4,
                              0xC8, 0xEB, 0xB4, 0xED, 0xCE, 0xF3, 0x0D, 0x0A, 0xD6, 0xD8,
                              0xD0, 0xC2, 0xB5, 0xE3, 0xBB, 0xF7, 0x20, 0xBB, 0xF1, 0xC8,
                              0xA1, 0xD1, 0xE9, 0xD6, 0xA4, 0xC2, 0xEB}));
  EXPECT_EQ(TextLeft(WrongCaptchaMessage(), 2), "\r\n");
  EXPECT_EQ(FindText(WrongCaptchaMessage(), " "), 27);  // one ASCII blank after 重新点击
}

}  // namespace
}  // namespace tessaly
