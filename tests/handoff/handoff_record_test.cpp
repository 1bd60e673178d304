/*
 * Pins down what a hand-off record holds for an address taken from the thunder, flashget or plain
 * box. The tests follow the order of the work: first the wrapping comes off, then a save name is
 * made from the last path segment, then BuildHandoffRecord joins address, referer, cookies and
 * name. Most tests are tables whose rows are streamed into the failure message, so a new rule
 * usually needs one new row. Cookies come in as literal pairs and no service is started, so no
 * order between the tests matters.
 */
#include "handoff/handoff_record.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "demo/demo_files.h"
#include "text/gbk_literal.h"
#include "text/text_ops.h"
#include "text/utf8.h"
#include "web/http_transfer.h"
#include "web/url_parts.h"

namespace tessaly {
namespace {

// Adds no markers of its own: a row passes "AA" and "ZZ" itself, so that another row can leave one
// of them out.
std::string Thunder(const std::string& inner) { return "thunder://" + demo::Base64(inner); }
// The markers and the "&..." tail are the caller's here too; the tail stands outside the Base64
// and is appended to the result.
std::string Flashget(const std::string& inner) { return "flashget://" + demo::Base64(inner); }

struct UnwrapCase {
  const char* name;
  AddressBox box;
  std::string boxAddress;
  // No value means that the box's text must be refused, which is different from an empty address.
  std::optional<std::string> expected;
};

// A wrapping counts as clean when the scheme fits the box, the Base64 is whole, both markers are
// there and the address inside has an accepted scheme and a host. The scheme is compared without
// regard to case, the markers are not. A thunder link in the FlashGet box is refused although it
// would decode.
TEST(UnwrappedAddress, TakesOnlyCleanWrappings) {
  const std::string plain = "http://h.localhost/download/1/k/a.zip";
  const std::vector<UnwrapCase> cases = {
      {"thunder", AddressBox::thunder, Thunder("AA" + plain + "ZZ"), plain},
      {"thunder scheme in capitals", AddressBox::thunder,
       "THUNDER://" + demo::Base64("AA" + plain + "ZZ"), plain},
      {"thunder without AA", AddressBox::thunder, Thunder(plain + "ZZ"), std::nullopt},
      {"thunder without ZZ", AddressBox::thunder, Thunder("AA" + plain), std::nullopt},
      {"thunder of nothing", AddressBox::thunder, Thunder("AAZZ"), std::nullopt},
      {"thunder, a character outside Base64", AddressBox::thunder,
       Thunder("AA" + plain + "ZZ").insert(14, "*"), std::nullopt},
      {"thunder, cut Base64", AddressBox::thunder, Thunder("AA" + plain + "ZZ").substr(0, 30),
       std::nullopt},
      {"thunder, padding inside", AddressBox::thunder,
       "thunder://QQ==" + demo::Base64("AA" + plain + "ZZ"), std::nullopt},
      {"thunder, empty", AddressBox::thunder, "thunder://", std::nullopt},
      {"thunder around an ftp address", AddressBox::thunder, Thunder("AAftp://h/a.zipZZ"),
       "ftp://h/a.zip"},
      {"thunder around a file address", AddressBox::thunder, Thunder("AAfile:///etc/passwdZZ"),
       std::nullopt},
      {"thunder around a zero byte", AddressBox::thunder,
       Thunder(std::string("AAhttp://h/a\0b.zipZZ", 21)), std::nullopt},
      {"thunder in the FlashGet box", AddressBox::flashget, Thunder("AA" + plain + "ZZ"),
       std::nullopt},
      {"flashget", AddressBox::flashget, Flashget("[FLASHGET]" + plain + "[FLASHGET]") + "&1001",
       plain},
      {"flashget without its referrer part", AddressBox::flashget,
       Flashget("[FLASHGET]" + plain + "[FLASHGET]"), plain},
      {"flashget, one marker", AddressBox::flashget, Flashget("[FLASHGET]" + plain) + "&1",
       std::nullopt},
      {"flashget, markers in lower case", AddressBox::flashget,
       Flashget("[flashget]" + plain + "[flashget]") + "&1", std::nullopt},
      {"flashget, bad Base64", AddressBox::flashget, "flashget://W0ZMQVNIR0VUXQ!!&1", std::nullopt},
      {"plain", AddressBox::plain, plain, plain},
      {"plain without scheme", AddressBox::plain, "h.localhost/a.zip", "http://h.localhost/a.zip"},
      {"plain scheme in capitals", AddressBox::plain, "HTTPS://h/a.zip", "https://h/a.zip"},
      {"plain ftp", AddressBox::plain, "ftp://h/a.zip", "ftp://h/a.zip"},
      {"plain file", AddressBox::plain, "file:///etc/passwd", std::nullopt},
      {"plain blank", AddressBox::plain, "   ", std::nullopt},
      {"plain without host", AddressBox::plain, "http:///a.zip", std::nullopt},
  };
  for (const UnwrapCase& c : cases) {
    const auto unwrapped = UnwrappedAddress(c.box, Text(c.boxAddress));
    // Compares presence before content. Past this line both optionals are filled or both are
    // empty, so reading *c.expected below needs no check of its own.
    ASSERT_EQ(unwrapped.has_value(), c.expected.has_value()) << c.name;
    if (unwrapped) {
      EXPECT_EQ(unwrapped->str(), *c.expected) << c.name;
    }
  }
}

// The address is split before it is decoded: "%2Fetc%2Fpasswd" is one segment and gives
// "_etc_passwd", where decoding first would leave "passwd". In the decoded name slashes,
// backslashes, control and direction characters and "$" become "_", one per character and not per
// byte. Then the leading run of dots and dashes goes the same way: "..%2Fx" becomes "../x", then
// ".._x", then "___x". Dots further in stay, as in "___.._x".
TEST(SaveNameFor, DecodesAndDefusesTheLastSegment) {
  const std::string base = "http://h.localhost/download/1/";
  // The first rows give Chinese names in UTF-8 whatever the address holds: D6 D0 CE C4 is not
  // valid UTF-8 and is therefore read as GBK. A name that is empty, "." or ".." has nothing to
  // keep and becomes "download". A percent sign without two hex digits after it stays as it is, so
  // "100%.txt" and "%zz%4" come through unchanged.
  const std::vector<std::pair<Text, std::string>> cases = {
      {Text(base + "%E5%B9%B4%E5%BA%A6%E6%8A%A5%E5%91%8A.pdf"), "年度报告.pdf"},
      {ConcatText(Text(base), GbkLiteral("中文 名.txt")), "中文 名.txt"},  // raw GBK bytes
      {Text(base + "%D6%D0%CE%C4.txt"), "中文.txt"},                       // GBK percent-encoded
      {Text(base + "f.zip?name=x/y.exe#z"), "f.zip"},
      {Text(base + "..%2Fx"), "___x"},
      {Text(base + "%2Fetc%2Fpasswd"), "_etc_passwd"},
      {Text(base + "..%5C..%5Cx"), "___.._x"},
      {Text(base + ".bashrc"), "_bashrc"},
      {Text(base + "%2E.-profile"), "___profile"},
      {Text(base + ".."), "download"},
      {Text(base + "%2E%2E"), "download"},
      {Text(base + "."), "download"},
      {Text(base), "download"},
      {Text("http://h.localhost"), "download"},
      {Text(base + "-rf"), "_rf"},
      {Text(base + "--help%20me"), "__help me"},
      {Text(base + "a%0Ab%0Dc%00d%1Be%7F.txt"), "a_b_c_d_e_.txt"},
      {Text(base + "%C2%85x%E2%80%AEtxt.exe"), "_x_txt.exe"},  // C1 control, right-to-left override
      // Bidi marks reorder what a terminal shows as much as overrides do.
      {Text(base + "%E2%80%8Ea%E2%80%8Fb%D8%9Cc%E2%81%A6.txt"), "_a_b_c_.txt"},
      {Text(base + "100%.txt"), "100%.txt"},
      {Text(base + "%zz%4"), "%zz%4"},
      {Text(base + "it's%20%24(x)%20%60y%60%3B.txt"), "it's _(x) `y`;.txt"},
      // aria2 expands "${NAME}" in a save name, raw or percent-encoded.
      {Text(base + "a${HOME}b.bin"), "a_{HOME}b.bin"},
      {Text(base + "a%24%7BHOME%7Db.bin"), "a_{HOME}b.bin"},
      {Text(base + "$$"), "__"},
  };
  // Streams the address, since these rows have no name of their own.
  for (const auto& [address, expected] : cases)
    EXPECT_EQ(SaveNameFor(address), expected) << address.str();
}

// The limit is 255 bytes, not characters, so it has to be tried with one-byte and with three-byte
// characters.
TEST(SaveNameFor, LongNamesStayUnderTheFileSystemsLimitAndWholeCharacters) {
  // 300 letters and ".zip" make 304 bytes. The cut takes 49 of the letters and spares the ending,
  // which leaves 251 letters before ".zip".
  const std::string longAscii = SaveNameFor(Text("http://h/" + std::string(300, 'a') + ".zip"));
  EXPECT_EQ(longAscii.size(), 255u);
  EXPECT_TRUE(longAscii.ends_with("aaa.zip"));
  std::string chinese;
  // Gives 300 bytes in 100 characters; at three bytes each, 85 of them fill the 255 exactly.
  for (int i = 0; i < 100; ++i) chinese += "%E4%B8%AD";  // 中, three bytes each
  const std::string longChinese = SaveNameFor(Text("http://h/" + chinese));
  EXPECT_LE(longChinese.size(), 255u);
  // The lower bound allows for one character less than the 85 that fit, 252 bytes. A name cut much
  // shorter than needed would fail here.
  EXPECT_GE(longChinese.size(), 252u);
  // A cut in the middle of a character would leave one or two stray bytes at its edge, and the
  // name would no longer be UTF-8.
  EXPECT_TRUE(IsValidUtf8(longChinese));
}

// Follows one address through the whole record, then sends the same bytes through the two wrapped
// boxes. The name ends up in UTF-8 while the address keeps its GBK bytes, because the server knows
// the file by those bytes.
TEST(BuildHandoffRecord, CarriesWhatTheToolsOwnRequestCarries) {
  // Raw GBK bytes and a blank in the path: the record's address must be what
  // the tool's own request line holds, byte for byte.
  const Text plain = ConcatText("http://h.localhost:8080/d/1/", GbkLiteral("中文 名.txt"), "?a=1");
  const auto record =
      BuildHandoffRecord(AddressBox::plain, plain, Text("  h.localhost:8080/file/1  "),
                         {{"PHPSESSID", "abc"}, {"lang", "zh-cn"}});
  ASSERT_TRUE(record.has_value());
  // Each byte outside ASCII is escaped by itself, D6 D0 CE C4 and C3 FB, and the blank becomes
  // %20. Converting the path to UTF-8 first would ask the server for another name. The query stays
  // behind its "?".
  EXPECT_EQ(record->address, "http://h.localhost:8080/d/1/%D6%D0%CE%C4%20%C3%FB.txt?a=1");
  // Builds the tool's own transfer from the same address by way of UrlHost, UrlPort and UrlPath.
  // The comparison ties the record to that code, so a change in how either side escapes a path
  // shows up here.
  HttpTransfer own{.host = UrlHost(plain), .port = UrlPort(plain), .path = UrlPath(plain)};
  EXPECT_EQ(TransferUrl(own), record->address);
  EXPECT_EQ(record->referer, "http://h.localhost:8080/file/1");
  // The pairs keep the order they were given in and are joined by "; ".
  EXPECT_EQ(record->cookies, "PHPSESSID=abc; lang=zh-cn");
  EXPECT_EQ(record->fileName, "中文 名.txt");
  // Checks the beginning alone, so what follows in the agent string may change without touching
  // this test.
  EXPECT_TRUE(record->userAgent.starts_with("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1"));

  // The wrapped boxes give the same record.
  const std::string inner(plain.view());
  for (const auto& [box, address] :
       {std::pair{AddressBox::thunder, Thunder("AA" + inner + "ZZ")},
        std::pair{AddressBox::flashget, Flashget("[FLASHGET]" + inner + "[FLASHGET]") + "&7"}}) {
    const auto wrapped = BuildHandoffRecord(box, Text(address), Text("h.localhost:8080/file/1"),
                                            {{"PHPSESSID", "abc"}, {"lang", "zh-cn"}});
    ASSERT_TRUE(wrapped.has_value());
    EXPECT_EQ(wrapped->address, record->address);
    EXPECT_EQ(wrapped->fileName, record->fileName);
  }
  // The closing "ZZ" is missing, so there is no plain address and therefore no record at all,
  // rather than a record with an empty address.
  EXPECT_FALSE(BuildHandoffRecord(AddressBox::thunder, Text(Thunder("AA" + inner)), {}, {}));
}

// A bad cookie is dropped by itself; its neighbours stay and keep their order.
TEST(BuildHandoffRecord, LeavesOutCookiesThatCannotStandInACookieLine) {
  // A ";" in a value would end the pair early: "semi=a; admin=1" reads as two cookies. A "=" in a
  // name moves the border, as "eq=ual=x" reads as the name "eq" with the value "ual=x". An empty
  // value is a proper cookie and stays as "empty=", while an empty name is not.
  const std::vector<CookiePair> cookies = {
      {"good", "1"},          {"split", "a\r\nX-Injected: 1"},  // a header line of its own
      {"semi", "a; admin=1"}, {"eq=ual", "x"},
      {"", "nameless"},       {"sp ace", "x"},
      {"tab", "a\tb"},        {"empty", ""},
      {"last", "2"},
  };
  const auto record = BuildHandoffRecord(AddressBox::plain, "http://h/a.zip", "http://h/", cookies);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->cookies, "good=1; empty=; last=2");
  // These cookies fail for characters inside ASCII, so the count, which is kept for bytes of 0x80
  // and more, must stay at zero.
  EXPECT_EQ(record->nonAsciiCookiesLeftOut, 0u);
}

// Cookies go with http and https alone: an ftp address (which links carry,
// often with user info) gets none, whatever a caller listed for it.
TEST(BuildHandoffRecord, AnFtpAddressCarriesNoCookie) {
  const std::vector<CookiePair> cookies = {{"sid", "secret"}};
  // In the second address the part before "@" is user info. The host is other.localhost, although
  // the text begins like an address at page.localhost.
  for (const char* address : {"ftp://h/a.zip", "ftp://page.localhost:1@other.localhost/a.zip"}) {
    const auto record = BuildHandoffRecord(AddressBox::plain, address, "http://h/", cookies);
    ASSERT_TRUE(record.has_value()) << address;
    EXPECT_EQ(record->cookies, "") << address;
  }
  // The same cookie with an http address is carried, so it is the scheme and not the cookie that
  // emptied the lines above.
  const auto http = BuildHandoffRecord(AddressBox::plain, "http://h/a.zip", "http://h/", cookies);
  ASSERT_TRUE(http.has_value());
  EXPECT_EQ(http->cookies, "sid=secret");
}

// A byte of 0x80 or more would go raw into a printed command, become U+FFFD on
// the clipboard and make aria2 refuse the record: such a cookie is left out
// once, here, and the record counts them for the front ends to say.
TEST(BuildHandoffRecord, LeavesOutCookiesOutsideAsciiAndCountsThem) {
  struct Case {
    const char* name;
    std::vector<CookiePair> cookies;
    const char* line;
    // Counts cookies, not bytes: a name with the three bytes E4 B8 AD adds one.
    std::size_t leftOut;
  };
  // In the third case one cookie fails by its name and two by their values, which gives 3 and an
  // empty line. In the last one the tab is a control byte inside ASCII, so that cookie goes
  // uncounted and the count is 1.
  const std::vector<Case> cases = {
      {"ascii only", {{"sid", "1"}}, "sid=1", 0},
      {"value in GBK",
       {{"sid", "1"}, {"lang", Text("\xD6\xD0")}, {"last", "2"}},
       "sid=1; last=2",
       1},
      {"name and value",
       {{Text("\xE4\xB8\xADn"), "1"}, {"v", Text("a\x80")}, {"w", Text("\xFF")}},
       "",
       3},
      {"beside a control byte, which is left out silently",
       {{"tab", "a\tb"}, {"v", Text("\xC3\xA9")}},
       "",
       1},
  };
  for (const Case& c : cases) {
    const auto record =
        BuildHandoffRecord(AddressBox::plain, "http://h/a.zip", "http://h/", c.cookies);
    ASSERT_TRUE(record.has_value()) << c.name;
    EXPECT_EQ(record->cookies, c.line) << c.name;
    EXPECT_EQ(record->nonAsciiCookiesLeftOut, c.leftOut) << c.name;
  }
}

// curl, wget and aria2 cannot contact a host whose bytes were percent-encoded:
// a host outside ASCII goes in its IDNA form, or not at all, and says why.
TEST(BuildHandoffRecord, HostsOutsideAsciiGoInTheirIdnaForm) {
  // UTF-8, GBK and percent-encoded UTF-8 of the same host must give the same "xn--" name. Escapes
  // in a host are undone for this when they stand for characters outside ASCII, so "h%2Dx" stays
  // as written; a slash or zero byte that would come out beside such a character refuses the host.
  // User info, port, path and query keep their places around the converted host. The umlaut
  // literal is in two pieces because "\x9C" would otherwise take the "C" after it as another hex
  // digit.
  const struct {
    const char* name;
    Text address;
    std::optional<std::string> handedOn;
  } cases[] = {
      {"utf8", Text("http://\xE4\xB8\xAD\xE6\x96\x87.example/a.bin"),
       "http://xn--fiq228c.example/a.bin"},
      {"gbk", ConcatText("http://", GbkLiteral("中文"), ".example/a.bin"),
       "http://xn--fiq228c.example/a.bin"},
      {"capitals and umlaut",
       Text("http://B\xC3\x9C"
            "CHER.example/x"),
       "http://xn--bcher-kva.example/x"},
      {"user info and port", Text("https://u:p@\xE4\xB8\xAD.example:8443/x?q=\xE4\xB8\xAD"),
       "https://u:p@xn--fiq.example:8443/x?q=%E4%B8%AD"},
      {"ascii host, path outside ascii", Text("http://h.example/\xE4\xB8\xAD"),
       "http://h.example/%E4%B8%AD"},
      // As a Thunder link's address stands in the plain box.
      {"escaped utf8", Text("http://%E4%B8%AD%E6%96%87.example/a%20b.bin"),
       "http://xn--fiq228c.example/a%20b.bin"},
      {"escaped, a symbol IDNA forbids", Text("http://a%E2%98%83.example/a.bin"), std::nullopt},
      {"escaped slash beside", Text("http://%E4%B8%AD%2Fx.example/a.bin"), std::nullopt},
      {"escaped zero byte inside", Text("http://%E4%B8%AD%00.other.example/a"), std::nullopt},
      {"escapes of ascii stay", Text("http://h%2Dx.example/a"), "http://h%2Dx.example/a"},
      {"a symbol IDNA forbids", Text("http://a\xE2\x98\x83.example/a.bin"), std::nullopt},
      {"a blank beside", Text("http://\xE4\xB8\xAD b.example/a.bin"), std::nullopt},
      {"not a character", Text("http://a\xFF\xFE.example/a.bin"), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The page address and the cookies are left empty, because the rows differ in the address
    // alone.
    const auto record = BuildHandoffRecord(AddressBox::plain, c.address, Text(), {});
    ASSERT_EQ(record.has_value(), c.handedOn.has_value());
    if (record) {
      EXPECT_EQ(record->address, *c.handedOn);
    } else {
      // The record itself is just absent, so the reason is asked for separately, with the same box
      // and address.
      EXPECT_EQ(HandoffRefusalOf(AddressBox::plain, c.address).host,
                AsciiHostProblem::noIdnaForm);
    }
  }
}

}  // namespace
}  // namespace tessaly
