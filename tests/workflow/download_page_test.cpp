#include <gtest/gtest.h>
#include <stdlib.h>

#include "text/gbk_literal.h"
#include "text/text_ops.h"
#include "workflow/download_page.h"

namespace tessaly {
namespace {

class DownloadPageTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("TESSALY_SERVICE_HOST", "files.test:8080", 1); }
  void TearDown() override { unsetenv("TESSALY_SERVICE_HOST"); }
};

TEST_F(DownloadPageTest, FileIdIsWhatFollowsLastFileMarker) {
  EXPECT_EQ(ParseFileId("http://files.test/file/12345"), "12345");
  EXPECT_EQ(ParseFileId("http://files.test/file/1/file/2"), "2");
  EXPECT_EQ(ParseFileId("http://files.test/file/77?from=x#top"), "77?from=x#top");
  EXPECT_EQ(ParseFileId("http://files.test/FILE/77"), "");
  EXPECT_EQ(ParseFileId("http://files.test/down/77"), "");
}

TEST_F(DownloadPageTest, RequestsWithoutFileIdStillCarryTheirFields) {
  EXPECT_EQ(CaptchaUrl(""), "http://files.test:8080/randcodeV2.php?fid=");
  EXPECT_EQ(BuildConfirmBody("", "", ""),
            "file_id=&hash_key=&randcode=&Comfirm.x=185&Comfirm.y=21");
}

TEST_F(DownloadPageTest, ServiceAddressesUseTheHostSetting) {
  EXPECT_EQ(CaptchaUrl("9 9"), "http://files.test:8080/randcodeV2.php?fid=9 9");
  EXPECT_EQ(ConfirmUrl(), "http://files.test:8080/guest_loginV2.php");
  unsetenv("TESSALY_SERVICE_HOST");
  EXPECT_EQ(ConfirmUrl(), "http://127.0.0.1:8765/guest_loginV2.php");
}

TEST_F(DownloadPageTest, ConfirmBodyDropsEveryBlankOfTheCaptcha) {
  const Text fullWidthBlank = GbkLiteral("　");
  const Text captcha = ConcatText(" ", fullWidthBlank, "ab cd ");
  EXPECT_EQ(BuildConfirmBody("42", "k&y", captcha),
            "file_id=42&hash_key=k&y&randcode=abcd&Comfirm.x=185&Comfirm.y=21");
}

struct PageCase {
  const char* name;
  const char* utf8Page;
  const char* utf8Description;
  const char* hashKey;
};

void PrintTo(const PageCase& row, std::ostream* out) { *out << row.name; }

class DownloadPageRulesTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(DownloadPageRulesTest, ReadsDescriptionAndHashKey) {
  const PageCase& c = GetParam();
  const Text page = GbkLiteral(c.utf8Page);
  EXPECT_EQ(ParseDescription(page), GbkLiteral(c.utf8Description));
  EXPECT_EQ(ParseHashKey(page), Text(c.hashKey));
}

INSTANTIATE_TEST_SUITE_P(
    Pages, DownloadPageRulesTest,
    ::testing::Values(
        PageCase{"usual",
                 "<head><meta name=\"description\" content=\"报告.pdf 大小 2 MB\" />"
                 "</head><input name=\"hash_key\" value=\"a1b2\"/>",
                 "报告.pdf 大小 2 MB", "a1b2"},
        PageCase{"capitalsInMeta", "<META NAME=\"DESCRIPTION\" CONTENT=\"x &amp; y\" />",
                 "x &amp; y", ""},
        // Without the blank before the slash the description runs on to the next `" />`.
        PageCase{"noBlankBeforeSlash",
                 "<meta name=\"description\" content=\"a\"/><link href=\"b\" />",
                 "a\"/><link href=\"b", ""},
        PageCase{"noBlankAndNoLaterEnd", "<meta name=\"description\" content=\"a\"/>", "", ""},
        PageCase{"hashKeyNeedsNoBlank", "<input hash_key\" value=\"k1\" />", "", ""},
        PageCase{"descriptionBlanksKept", "<meta name=\"description\" content=\"  a  \" />",
                 "  a  ", ""},
        PageCase{"emptyPage", "", "", ""}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tessaly
