/*
 * Pins the text rules of the download page step: finding the file id in an address, building the
 * captcha and confirm requests, and reading the description and hash key out of a page. The
 * functions are called directly on literal text, with no server or window. Form and page rules are
 * tables, so a new case is one more row; page rows are written in UTF-8 and converted to GBK
 * before parsing.
 */
#include <gtest/gtest.h>

#include "text/gbk_literal.h"
#include "text/text_ops.h"
#include "workflow/download_page.h"

namespace tessaly {
namespace {

const Text kHost("files.test:8080");

// The last marker wins, so "/file/1/file/2" gives "2". Everything after it is kept, query and
// fragment included, and the marker is matched in lower case, so "/FILE/77" gives an empty id.
TEST(DownloadPageTest, FileIdIsWhatFollowsLastFileMarker) {
  EXPECT_EQ(ParseFileId("http://files.test/file/12345"), "12345");
  EXPECT_EQ(ParseFileId("http://files.test/file/1/file/2"), "2");
  EXPECT_EQ(ParseFileId("http://files.test/file/77?from=x#top"), "77?from=x#top");
  EXPECT_EQ(ParseFileId("http://files.test/FILE/77"), "");
  EXPECT_EQ(ParseFileId("http://files.test/down/77"), "");
}

TEST(DownloadPageTest, RequestsWithoutFileIdStillCarryTheirFields) {
  EXPECT_EQ(CaptchaUrl(kHost, ""), "http://files.test:8080/randcodeV2.php?fid=");
  EXPECT_EQ(BuildConfirmBody("", "", ""),
            "file_id=&hash_key=&randcode=&Comfirm.x=185&Comfirm.y=21");
}

// The file id goes into the captcha address unescaped: "9 9" keeps its blank. The confirm body, by
// contrast, escapes its values.
TEST(DownloadPageTest, ServiceAddressesUseTheHostSetting) {
  EXPECT_EQ(CaptchaUrl(kHost, "9 9"), "http://files.test:8080/randcodeV2.php?fid=9 9");
  EXPECT_EQ(ConfirmUrl(kHost), "http://files.test:8080/guest_loginV2.php");
  EXPECT_EQ(ConfirmUrl("127.0.0.1:8765"), "http://127.0.0.1:8765/guest_loginV2.php");
}

// Blanks go from the middle as well as the ends, the two-byte full-width GBK blank included. A tab
// is not dropped: the table below expects it as %09.
TEST(DownloadPageTest, ConfirmBodyDropsEveryBlankOfTheCaptcha) {
  const Text fullWidthBlank = GbkLiteral("　");
  const Text captcha = ConcatText(" ", fullWidthBlank, "ab cd ");
  EXPECT_EQ(BuildConfirmBody("42", "9f3c1a7e", captcha),
            "file_id=42&hash_key=9f3c1a7e&randcode=abcd&Comfirm.x=185&Comfirm.y=21");
}

struct FormCase {
  const char* name;
  const char* fileId;
  const char* hashKey;
  const char* captcha;  // GBK bytes
  const char* body;
};

void PrintTo(const FormCase& row, std::ostream* out) { *out << row.name; }

class ConfirmBodyTest : public ::testing::TestWithParam<FormCase> {};

// Whatever the page or the user gives, the body keeps exactly its five fields.
TEST_P(ConfirmBodyTest, ValuesCannotChangeTheFormsFields) {
  const FormCase& c = GetParam();
  EXPECT_EQ(BuildConfirmBody(c.fileId, c.hashKey, c.captcha), Text(c.body));
}

// Separators inside a value are escaped as bytes, so the key "k&randcode=0000" becomes
// "k%26randcode%3D0000" and adds no second randcode field. In a file id the question mark stays
// while the equals sign is escaped: "7?from=x" gives "7?from%3Dx".
INSTANTIATE_TEST_SUITE_P(
    Values, ConfirmBodyTest,
    ::testing::Values(
        FormCase{"plainCodeAndHexKeyAsBefore", "1003", "c07e9a11", "aB3x",
                 "file_id=1003&hash_key=c07e9a11&randcode=aB3x&Comfirm.x=185&Comfirm.y=21"},
        FormCase{"typedSeparators", "1", "k", "ab&c%",
                 "file_id=1&hash_key=k&randcode=ab%26c%25&Comfirm.x=185&Comfirm.y=21"},
        FormCase{"keyAddsAField", "1", "k&randcode=0000", "abcd",
                 "file_id=1&hash_key=k%26randcode%3D0000&randcode=abcd&Comfirm.x=185&Comfirm.y=21"},
        FormCase{"plusHashAndControls", "1#x", "a+b", "c\td\x01",
                 "file_id=1%23x&hash_key=a%2Bb&randcode=c%09d%01&Comfirm.x=185&Comfirm.y=21"},
        FormCase{"gbkCaptcha", "1", "k", "\xD6\xD0",
                 "file_id=1&hash_key=k&randcode=%D6%D0&Comfirm.x=185&Comfirm.y=21"},
        FormCase{"queryInFileIdKeepsItsMarks", "7?from=x", "k", "ab",
                 "file_id=7?from%3Dx&hash_key=k&randcode=ab&Comfirm.x=185&Comfirm.y=21"}),
    [](const auto& info) { return info.param.name; });

// Both expected values are empty when the page lacks the matching text; the parsers report no
// separate error.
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

// The two values end at different marks. The description runs to a quote, blank, slash and
// bracket, while the hash key is read from a tag that closes without the blank. Entities such as
// &amp; and the blanks around a description are passed through unchanged.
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
