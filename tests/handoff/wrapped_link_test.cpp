/*
 * Tests the reading of thunder, flashget and qqdl links and the writing of the first two. The
 * helpers build links with the demo code's Base64 and not with the functions under test, so a
 * mistake in those cannot cancel itself out. The tests cover accepted links, refusals with their
 * reasons, the way back from written links, and the forms an address takes for showing, requesting
 * and handing on. The last one uses links found elsewhere, which bring in mixtures that made-up
 * rows might miss. The constants at the top are shared by the tables and are never changed.
 */
#include "handoff/wrapped_link.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "demo/demo_files.h"
#include "handoff/handoff_record.h"

namespace tessaly {
namespace {

using demo::Base64;

const std::string kPlain = "http://files.localhost/download/7/k/a.zip";
// "年度报告.pdf" in GBK and in UTF-8, as sites write their names raw.
const std::string kGbkName = "\xC4\xEA\xB6\xC8\xB1\xA8\xB8\xE6.pdf";
// The same four characters take 8 bytes in GBK and 12 in UTF-8. The GBK bytes are not valid UTF-8,
// which is what lets the two be told apart.
const std::string kUtf8Name = "\xE5\xB9\xB4\xE5\xBA\xA6\xE6\x8A\xA5\xE5\x91\x8A.pdf";

// Adds both markers itself, so the rows that need one missing call Base64 directly.
std::string Thunder(const std::string& address) {
  return "thunder://" + Base64("AA" + address + "ZZ");
}
// Ends without the "&..." tail; a row that wants one appends it, because the tail is not part of
// the Base64.
std::string Flashget(const std::string& address) {
  return "flashget://" + Base64("[FLASHGET]" + address + "[FLASHGET]");
}
// This scheme has no markers, so the decoded bytes are the address and nothing inside confirms the
// wrapping.
std::string Qqdl(const std::string& address) { return "qqdl://" + Base64(address); }

// Takes off as many "=" as there are, one or two for whole Base64.
std::string WithoutPadding(std::string link) {
  while (link.ends_with('=')) link.pop_back();
  return link;
}
// Replaces each "=" in the link, which is the padding alone, since neither the scheme nor the rest
// of the Base64 has one.
std::string PaddingEscaped(const std::string& link) {
  std::string out;
  for (char c : link) out += c == '=' ? std::string("%3D") : std::string(1, c);
  return out;
}
// Its Base64 holds "+" and "/": "?" is 0x3F, "~" 0x7E.
const std::string kQuestionMarks = "http://h/a?b=~~~&c=???";
// Holds "&" and "+" of its own. Inside the Base64 they must come through as they are, and neither
// be cut off as a tail nor be read as a blank.
const std::string kMagnet = "magnet:?xt=urn:btih:E1061849E2AD99FAF628FADE1F9C8D1AC0C6E4FB&dn=a+b";
const std::string kEd2k = "ed2k://|file|a b.mp4|3074776995|B8A68F9D46FFF39DC035F30BBFE30084|/";

// `from` must not be empty, as find would then match at every position. The search goes on behind
// the inserted text, so a `to` that contains `from` is not replaced again.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}
std::string UrlSafe(const std::string& link) {
  return Replaced(Replaced(link, "+", "-"), "/", "_").replace(0, 10, link.substr(0, 10));
}

// A link whose Base64 needs padding whatever the address: "AA" + 2 + "ZZ" bytes.
const std::string kPadded = Thunder("http://h/abc");

// `wrappers` lists the schemes from the outermost inwards, once per layer, so a link wrapped four
// times in qqdl has four entries.
struct Accepted {
  const char* name;
  std::string link;
  std::string address;
  std::vector<LinkWrapper> wrappers;
};

// Covers what happens to links on their way through pages, mails and other programs: lost or
// escaped padding, a slash added at the end, a "+" turned into a blank, line breaks, and tails
// after the Base64.
TEST(WrappedLink, ReadsWhatBrowsersAndSitesPass) {
  using W = LinkWrapper;
  // "AA", 12 characters of address and "ZZ" make 16 bytes, one more than five groups of three, so
  // the Base64 is 24 characters with "==" at the end. Should the address change to a multiple of
  // three, the padding rows would test nothing, and this stops them.
  ASSERT_TRUE(kPadded.ends_with('=')) << "the padding rows need a padded link";
  // substr(0, 22) takes the same 24 characters without the padding, and the row adds it back
  // escaped in both cases. The slash rows matter because "/" is itself a Base64 character: after
  // 22 unpadded characters it would decode to a 17th byte behind "ZZ" and hide the marker.
  // insert(24, ...) breaks the link after 14 Base64 characters, in the middle of a group. The
  // scheme inside comes out in lower case. Four layers are the deepest row here, and the refusal
  // table has five.
  const std::vector<Accepted> cases = {
      {"thunder", Thunder(kPlain), kPlain, {W::thunder}},
      {"flashget", Flashget(kPlain), kPlain, {W::flashget}},
      {"flashget with its site tail", Flashget(kPlain) + "&1001&site=x", kPlain, {W::flashget}},
      {"qqdl", Qqdl(kPlain), kPlain, {W::qqdl}},
      {"schemes in any case", "THUNDER://" + Base64("AA" + kPlain + "ZZ"), kPlain, {W::thunder}},
      {"mixed case", "QqDl://" + Base64(kPlain), kPlain, {W::qqdl}},
      {"no padding", WithoutPadding(kPadded), "http://h/abc", {W::thunder}},
      {"padding as %3D", PaddingEscaped(kPadded), "http://h/abc", {W::thunder}},
      {"padding as %3d",
       "thunder://" + Base64("AAhttp://h/abcZZ").substr(0, 22) + "%3d%3D",
       "http://h/abc",
       {W::thunder}},
      {"a trailing slash", kPadded + "/", "http://h/abc", {W::thunder}},
      {"a trailing slash after unpadded",
       WithoutPadding(kPadded) + "/",
       "http://h/abc",
       {W::thunder}},
      {"blanks around", "  \t" + Qqdl(kPlain) + " \r\n", kPlain, {W::qqdl}},
      {"https inside", Qqdl("https://h/a"), "https://h/a", {W::qqdl}},
      {"ftp inside", Thunder("ftp://h/pub/a.iso"), "ftp://h/pub/a.iso", {W::thunder}},
      {"scheme inside in capitals", Qqdl("HTTP://h/a"), "http://h/a", {W::qqdl}},
      {"GBK name inside", Thunder("http://h/" + kGbkName), "http://h/" + kGbkName, {W::thunder}},
      {"UTF-8 name inside",
       Flashget("http://h/" + kUtf8Name),
       "http://h/" + kUtf8Name,
       {W::flashget}},
      {"nested", Thunder(Flashget(Qqdl(kPlain))), kPlain, {W::thunder, W::flashget, W::qqdl}},
      {"a tail on thunder", Thunder(kPlain) + "&srcid=119&verno=1", kPlain, {W::thunder}},
      {"a tail on qqdl", Qqdl(kPlain) + "&freeznet", kPlain, {W::qqdl}},
      {"a tail inside a nested link",
       Qqdl(Thunder(kPlain) + "&srcid=1"),
       kPlain,
       {W::qqdl, W::thunder}},
      {"URL-safe alphabet", UrlSafe(Thunder(kQuestionMarks)), kQuestionMarks, {W::thunder}},
      {"'+' as a blank", Replaced(Thunder(kQuestionMarks), "+", " "), kQuestionMarks, {W::thunder}},
      {"'+' as %20", Replaced(Qqdl(kQuestionMarks), "+", "%20"), kQuestionMarks, {W::qqdl}},
      {"broken over two indented lines",
       Thunder(kPlain).insert(24, "\r\n    "),
       kPlain,
       {W::thunder}},
      {"magnet inside", Flashget(kMagnet) + "&1001", kMagnet, {W::flashget}},
      {"ed2k inside", Qqdl(kEd2k), kEd2k, {W::qqdl}},
      {"magnet scheme in capitals",
       Thunder("MAGNET:?xt=urn:btih:AB"),
       "magnet:?xt=urn:btih:AB",
       {W::thunder}},
      {"nested four deep",
       Qqdl(Qqdl(Qqdl(Qqdl(kPlain)))),
       kPlain,
       {W::qqdl, W::qqdl, W::qqdl, W::qqdl}},
  };
  // These checks guard the rows that replace "+" and "/": without such characters the links would
  // equal ordinary ones and pass for the wrong reason.
  const std::string thunderOfQuestionMarks = Thunder(kQuestionMarks);
  ASSERT_NE(thunderOfQuestionMarks.find('+'), std::string::npos) << "the '+' rows need a '+'";
  ASSERT_NE(thunderOfQuestionMarks.find('/', 10), std::string::npos) << "and a '/'";
  for (const Accepted& c : cases) {
    // The quick test has to agree with the decoder, so that no link that can be decoded is passed
    // over as ordinary text.
    ASSERT_TRUE(IsWrappedLink(c.link)) << c.name;
    const LinkDecoding decoding = DecodeWrappedLink(c.link);
    ASSERT_TRUE(decoding.link) << c.name << ": refusal " << static_cast<int>(decoding.refusal);
    EXPECT_EQ(decoding.link->address, c.address) << c.name;
    // Checks the order as well as the number of the layers.
    EXPECT_EQ(decoding.link->wrappers, c.wrappers) << c.name;
    // Whatever bytes the address holds, the form to be requested is printable ASCII without a
    // blank. The pair of bounds works whether char is signed or not: a byte of 0x80 or more is
    // then either negative and fails the first, or too large and fails the second.
    for (char byte : decoding.link->requestAddress)
      EXPECT_TRUE(byte > 0x20 && byte < 0x7F) << c.name << ": " << decoding.link->requestAddress;
  }
}

// The reasons depend on the order of the checks, so a row can fail with another reason when that
// order changes, even if the link is still refused.
TEST(WrappedLink, RefusesWithOneReasonEach) {
  using R = LinkRefusal;
  // Five layers, one more than the deepest link in the accepted table. The address at the centre
  // is a good one, so the depth alone is at fault.
  const std::string deep = Qqdl(Qqdl(Qqdl(Qqdl(Qqdl(kPlain)))));
  const std::vector<std::pair<std::string, R>> cases = {
      {"http://h/a.zip", R::notALink},
      {"thunderx://QUFaWg==", R::notALink},
      {"thunder://", R::empty},
      {"qqdl://   ", R::empty},
      {"flashget://&1001", R::empty},
      {"thunder://!!!!", R::notBase64},
      {"thunder://QUFodHRwOi8vaC9hWlo*", R::notBase64},
      {"thunder://Q", R::notBase64},  // one character cannot end a group
      {"thunder://QQ==QQ==", R::notBase64},
      {"thunder://" + Base64(kPlain), R::markersMissing},
      {"thunder://" + Base64("AA" + kPlain), R::markersMissing},
      {"thunder://" + Base64("AZ"), R::markersMissing},
      {"flashget://" + Base64("[FLASHGET]" + kPlain), R::markersMissing},
      {"flashget://" + Base64("[flashget]" + kPlain + "[flashget]"), R::markersMissing},
      {Thunder("file:///etc/passwd"), R::schemeNotAllowed},
      {Qqdl("javascript:alert(1)"), R::schemeNotAllowed},
      {Qqdl("data:text/html,<b>x</b>"), R::schemeNotAllowed},
      {Qqdl("gopher://h/a"), R::schemeNotAllowed},
      {Thunder(""), R::schemeNotAllowed},
      {Qqdl("h/a.zip"), R::schemeNotAllowed},
      {Qqdl("magnet:xt=urn:btih:AB"), R::schemeNotAllowed},  // no "?"
      {Qqdl("magnet:?"), R::schemeNotAllowed},
      {Thunder("ed2k://|server|1.2.3.4|4661|/"), R::schemeNotAllowed},
      {Qqdl("ed2k://|file|"), R::schemeNotAllowed},
      {Qqdl("magnet:?xt=urn:btih:AB&dn=a\x1B]52;c;eA==\x07"), R::controlBytes},
      {Flashget("ed2k://|file|a\n.mp4|1|AB|/"), R::controlBytes},
      {"thunder://QUFodHRw\tOi8vaC9hWlo=", R::notBase64},  // a tab never stood for "+"
      {"thunder://&srcid=1", R::empty},
      {Thunder("http://h/a\r\nSet-Cookie: x=1"), R::controlBytes},
      {Thunder("http://h/a\nb"), R::controlBytes},
      {Thunder(std::string("http://h/a\0b", 12)), R::controlBytes},
      {Qqdl("http://h/a\x7F"), R::controlBytes},
      {Qqdl("http:///a.zip"), R::noHost},
      {Qqdl("http://a@b@h/a.zip"), R::noHost},
      {"thunder://" + std::string(1024 * 1024, 'Q'), R::tooLong},
      {deep, R::nestedTooDeep},
  };
  // Goes on after a failure, so one run shows all rows whose reason has changed.
  for (const auto& [link, refusal] : cases) {
    const LinkDecoding decoding = DecodeWrappedLink(link);
    // The links have no names, so the beginning of the link stands for one. The cut at 80
    // characters keeps the million-character row out of the output.
    EXPECT_FALSE(decoding.link) << link.substr(0, 80);
    EXPECT_EQ(decoding.refusal, refusal) << link.substr(0, 80);
  }
}

// Compares the written links with the test's own wrapping, then decodes them again. The first
// check catches a wrong form that the decoder would accept all the same.
TEST(WrappedLink, WrapsAsTheServiceDoesAndComesBack) {
  EXPECT_EQ(ThunderLinkFor(kPlain), Thunder(kPlain));
  EXPECT_EQ(FlashgetLinkFor(kPlain), Flashget(kPlain));
  // A range over a braced list needs elements of one type, which is why the last address is made a
  // std::string.
  for (const std::string& address :
       {kPlain, "http://h/" + kGbkName, "ftp://h/" + kUtf8Name, std::string("http://h/x")}) {
    for (const std::string& link : {ThunderLinkFor(address), FlashgetLinkFor(address)}) {
      const LinkDecoding decoding = DecodeWrappedLink(link);
      ASSERT_TRUE(decoding.link) << link;
      // The bytes must come back as they went in: the GBK name is still GBK and has not been
      // turned into UTF-8.
      EXPECT_EQ(decoding.link->address, address);
    }
  }
}

// The three addresses the window's boxes and tessaly-cli's result show for a
// link, against Base64 worked out by hand: the plain one as the tool requests
// it, the other two wrapping the bytes the link carried.
TEST(WrappedLink, ALinksThreeAddresses) {
  const struct {
    std::string inner;
    std::string plain;
    std::string thunder;
    std::string flashget;
  } rows[] = {
      {"http://h/a", "http://h/a",
       "thunder://QUFodHRwOi8vaC9hWlo=", "flashget://W0ZMQVNIR0VUXWh0dHA6Ly9oL2FbRkxBU0hHRVRd"},
      {"http://h/\xD6\xD0\xCE\xC4.zip", "http://h/%D6%D0%CE%C4.zip",
       "thunder://QUFodHRwOi8vaC/W0M7ELnppcFpa",
       "flashget://W0ZMQVNIR0VUXWh0dHA6Ly9oL9bQzsQuemlwW0ZMQVNIR0VUXQ=="},
  };
  for (const auto& row : rows) {
    // The second link is flashget inside qqdl, yet the same three addresses are expected: they
    // depend on the innermost address and not on how it was wrapped.
    for (const std::string& link : {Thunder(row.inner), Qqdl(Flashget(row.inner))}) {
      const LinkDecoding decoding = DecodeWrappedLink(link);
      ASSERT_TRUE(decoding.link) << link;
      const LinkAddresses addresses = AddressesOf(*decoding.link);
      EXPECT_EQ(addresses.plain, row.plain);
      EXPECT_EQ(addresses.thunder, row.thunder);
      EXPECT_EQ(addresses.flashget, row.flashget);
    }
  }
}

// The shown form is for reading, the request form for the server, and they may differ in more than
// escaping.
TEST(WrappedLink, ShowsAndEncodesTheBytesItCarries) {
  // The GBK name is shown in UTF-8 but requested with its own bytes, C4 EA and so on. The
  // direction override becomes "?" on show and stays in the request as %E2%80%AE, since the
  // server's file name contains it. A blank is shown as a blank and requested as %20.
  const struct {
    std::string address;
    std::string shown;
    std::string request;
  } cases[] = {
      {"http://h/" + kUtf8Name, "http://h/" + kUtf8Name,
       "http://h/%E5%B9%B4%E5%BA%A6%E6%8A%A5%E5%91%8A.pdf"},
      {"http://h/" + kGbkName, "http://h/" + kUtf8Name, "http://h/%C4%EA%B6%C8%B1%A8%B8%E6.pdf"},
      // A direction override in the name is not shown as one.
      {"http://h/a\xE2\x80\xAEgpj.exe", "http://h/a?gpj.exe", "http://h/a%E2%80%AEgpj.exe"},
      {"http://h/a b.zip", "http://h/a b.zip", "http://h/a%20b.zip"},
  };
  for (const auto& c : cases) {
    const LinkDecoding decoding = DecodeWrappedLink(Thunder(c.address));
    ASSERT_TRUE(decoding.link) << c.address;
    EXPECT_EQ(ShownLinkAddress(*decoding.link), c.shown);
    EXPECT_EQ(decoding.link->requestAddress, c.request);
  }
}

// Links that other people wrote down, each with where it was found: what
// Tessaly shows for it (UTF-8), what the link holds, and the file name that
// the window's label and tessaly-cli's "name" give. The expected text was
// read off the sources (or their own decoded forms), not made by this code.
TEST(WrappedLink, RealLinksFromOtherProjects) {
  using K = LinkKind;
  // `name` is empty for the magnet link, which has no file name to give. Where the link held
  // percent-encoded text, `shown` keeps the escapes and `name` has them decoded. For the address
  // with a query the name is the part before "?", "down.php", and for an ed2k link it is the field
  // after "|file|".
  const struct {
    const char* source;
    std::string link;
    std::optional<K> kind;  // none: refused
    std::string shown;
    std::string name;
  } rows[] = {
      {"simpleapples/simpleapples.github.io "
       "source/_posts/2012-11-12-thunder-link-decoder.markdown",
       "thunder://QUFodHRwOi8vd3d3LmJhaWR1LmNvbS9pbWcvYmFpZHVfc3lsb2dvMS5naWZaWg==", K::fileAddress,
       "http://www.baidu.com/img/baidu_sylogo1.gif", "baidu_sylogo1.gif"},
      {"https://github.com/binux/lixian.xunlei/issues/18 (ftp with user info, GBK name)",
       "thunder://QUFmdHA6Ly82djo2dkBmdHAua2FuNjYuY29tOjQxNjUvob42drXn07B3d3cuZHkxMzEuY29tob/"
       "Psr7n1q7N9UhEufrT79bQ19YxMjgwuN/H5S5ybXZiWlo=",
       K::fileAddress,
       "ftp://6v:6v@ftp.kan66.com:4165/【6v电影www.dy131.com】喜剧之王HD国语中字1280高清.rmvb",
       "【6v电影www.dy131.com】喜剧之王HD国语中字1280高清.rmvb"},
      {"pypi-data/pypi-mirror-11 packages/ThunderParser/ThunderParser-0.13.1-py2.7.egg/"
       "ThunderParser/parser_thunder.py (percent-encoded UTF-8 name)",
       "thunder://QUFmdHA6Ly9nOmdAZHguZGwxMjM0LmNvbTo4ODA4LyVFOCVCNSVBNCVFOSU4MSU5M0JEJUU1JTlC"
       "JUJEJUU3JUIyJUE0JUU1JThGJThDJUU4JUFGJUFEJUU0JUI4JUFEJUU1JUFEJTk3WyVFNyU5NCVCNSVFNSVCRCVC"
       "MSVFNSVBNCVBOSVFNSVBMCU4Mnd3dy5keTIwMTguY29tXS5ta3ZaWg==",
       K::fileAddress,
       "ftp://g:g@dx.dl1234.com:8808/%E8%B5%A4%E9%81%93BD%E5%9B%BD%E7%B2%A4%E5%8F%8C%E8%AF%AD"
       "%E4%B8%AD%E5%AD%97[%E7%94%B5%E5%BD%B1%E5%A4%A9%E5%A0%82www.dy2018.com].mkv",
       "赤道BD国粤双语中字[电影天堂www.dy2018.com].mkv"},
      {"JackIsCoding/testScript auto_test/auto_test_tbits/resources/res_info_data.robot "
       "(thunder_http_url)",
       "thunder://QUFodHRwOi8vZG93bi4zM2suY2M6NDExNTEvd3d3Lnh1bmJvLmNjL1vRuMDXz8LU2Fd3dy45OWIuQ2Nd"
       "wfrW6bjEW7XaNja7sF0ucm12Ylpa",
       K::fileAddress,
       "http://down.33k.cc:41151/www.xunbo.cc/[迅雷下载Www.99b.Cc]龙珠改[第66话].rmvb",
       "[迅雷下载Www.99b.Cc]龙珠改[第66话].rmvb"},
      {"JackIsCoding/testScript auto_test/auto_test_tbits/resources/res_info_data.robot "
       "(thunder_magnet url)",
       "thunder://QUFtYWduZXQ6P3h0PXVybjpidGloOkUxMDYxODQ5RTJBRDk5RkFGNjI4RkFERTFGOUM4RDFBQzBDNkU0"
       "RkJaWg==",
       K::magnet, "magnet:?xt=urn:btih:E1061849E2AD99FAF628FADE1F9C8D1AC0C6E4FB", ""},
      {"JackIsCoding/testScript auto_test/auto_test_tbits/resources/res_info_data.robot "
       "(thunder_ed2k: a GBK ed2k link, the file's ed2k_url beside it)",
       "thunder://QUFlZDJrOi8vfGZpbGV8ob5MT0y159OwzOzMw3d3dy5sb2xkeXR0LmNvbaG/0s/Iyy4yMDE1LkhEVFPH"
       "5c7606LT79bQ06LLq9fWW0J0ubcgbG9sZHl0dC5jb21dKGxvbGR5dHQuY29tKS5tcDR8NjM5MDg4NjI3fDAwREQ0M0I"
       "2"
       "OUZENUQ0ODczREU0OTFBRkE2MjA0OUQ2fGg9TFRXVlRGVDdQUU8zQ1FXUVdCVjdZQkJZUU9QSjREMzZ8aHR0cDovL2Z"
       "h"
       "ZmRhZmEucmFyfC9aWg==",
       K::ed2k,
       "ed2k://|file|【LOL电影天堂www.loldytt.com】蚁人.2015.HDTS清晰英语中英双字[Bt狗 "
       "loldytt.com](loldytt.com).mp4|639088627|00DD43B69FD5D4873DE491AFA62049D6|"
       "h=LTWVTFT7PQO3CQWQWBV7YBBYQOPJ4D36|http://fafdafa.rar|/",
       "【LOL电影天堂www.loldytt.com】蚁人.2015.HDTS清晰英语中英双字[Bt狗 "
       "loldytt.com](loldytt.com).mp4"},
      {"a public Python snippet beside chmod740/urlconvert urlconvert.py (search index file "
       "151967903; '+' turned into a blank)",
       "thunder://QUFlZDJrOi8vfGZpbGV8tcHEubHKvMcuSEQxMjgws6zH5bn60 /W0NOiy6vX1i5tcDR8MzA3NDc3Njk5"
       "NXxCOEE2OEY5RDQ2RkZGMzlEQzAzNUYzMEJCRkUzMDA4NHxoPVRXWkJWQkdIMlNRRURCTkFCM0M3WEdZQVRTSDY0RUo"
       "y"
       "fC9aWg==",
       K::ed2k,
       "ed2k://"
       "|file|盗墓笔记.HD1280超清国语中英双字.mp4|3074776995|B8A68F9D46FFF39DC035F30BBFE30084|"
       "h=TWZBVBGH2SQEDBNAB3C7XGYATSH64EJ2|/",
       "盗墓笔记.HD1280超清国语中英双字.mp4"},
      {"a Java Base64 note (search index file 10840337299): the link as it stands there, broken "
       "over two lines",
       "thunder://QUFodHRwOi8veGlhemFpLnpvbC5jb20uY24vZG93bi5waHA\n"
       "   /c29mdGlkPTM0MTY3MSZzdWJjYXRpZD0zMyZzaXRlPTEwWlo=",
       K::fileAddress, "http://xiazai.zol.com.cn/down.php?softid=341671&subcatid=33&site=10",
       "down.php"},
      {"xunlei notes (search index file 4536196040): no padding, UTF-8 name raw",
       "thunder://QUFodHRwOi8vdmlweHouYm9jYWktenVpZGEuY29tLzIxMDIvU1Pku6QuVEPmuIXmmbDniYgubXA0Wlo",
       K::fileAddress, "http://vipxz.bocai-zuida.com/2102/SS令.TC清晰版.mp4", "SS令.TC清晰版.mp4"},
      // Refused: the address inside is itself percent-encoded, scheme and all.
      {"JackIsCoding/testScript auto_test/auto_test_tbits/resources/res_info_data.robot "
       "(thunder_urlencode)",
       "thunder://QUFodHRwJTNBJTJGJTJGZjIubWFya2V0Lm1pLWltZy5jb20vZG93bmxvYWQvQXBwU3RvcmUvMDRmYjFh"
       "NTM5MjljYjQxZjIwMjhiOTMwNWM2ZDZmNTZhYTBiNGNiZmQvJUU1JUIwJThGJUU3JUIxJUIzJUU2JTk5JUJBJUU4JTg"
       "z"
       "JUJEJUU1JUFFJUI2JUU1JUJBJUFEXzMuMC42XzYwMTc2Lm1kc1pa",
       std::nullopt, "", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.source);
    const LinkDecoding decoding = DecodeWrappedLink(row.link);
    // A row without a kind expects a refusal. It leaves the loop here because there is no decoded
    // link to look into.
    if (!row.kind) {
      EXPECT_FALSE(decoding.link);
      EXPECT_EQ(decoding.refusal, LinkRefusal::schemeNotAllowed);
      continue;
    }
    ASSERT_TRUE(decoding.link) << "refusal " << static_cast<int>(decoding.refusal);
    EXPECT_EQ(decoding.link->kind, *row.kind);
    EXPECT_EQ(ShownLinkAddress(*decoding.link), row.shown);
    // The name is worked out from the request form, which is plain ASCII, so this also shows that
    // the GBK and UTF-8 bytes can still be told apart after the escaping.
    EXPECT_EQ(ReadableFileName(Text(decoding.link->requestAddress)), row.name);
    // The same inner link, wrapped by each scheme, as film sites list it.
    for (const std::string& again :
         {ThunderLinkFor(decoding.link->address), FlashgetLinkFor(decoding.link->address) + "&1001",
          "qqdl://" + Base64(decoding.link->address)}) {
      // `address` holds the bytes as the link carried them, so wrapping it again loses nothing.
      // The flashget link gets a tail and the qqdl link has no markers, and still the three must
      // lead to one request.
      const LinkDecoding rewrapped = DecodeWrappedLink(again);
      ASSERT_TRUE(rewrapped.link) << again;
      // Compares the request form, as this is what a download would finally be asked with.
      EXPECT_EQ(rewrapped.link->requestAddress, decoding.link->requestAddress);
    }
  }
}

}  // namespace
}  // namespace tessaly
