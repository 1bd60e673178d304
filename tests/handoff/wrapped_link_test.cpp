#include "handoff/wrapped_link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo/demo_files.h"

namespace tessaly {
namespace {

using demo::Base64;

const std::string kPlain = "http://files.localhost/download/7/k/a.zip";
// "年度报告.pdf" in GBK and in UTF-8, as sites write their names raw.
const std::string kGbkName = "\xC4\xEA\xB6\xC8\xB1\xA8\xB8\xE6.pdf";
const std::string kUtf8Name = "\xE5\xB9\xB4\xE5\xBA\xA6\xE6\x8A\xA5\xE5\x91\x8A.pdf";

std::string Thunder(const std::string& address) {
  return "thunder://" + Base64("AA" + address + "ZZ");
}
std::string Flashget(const std::string& address) {
  return "flashget://" + Base64("[FLASHGET]" + address + "[FLASHGET]");
}
std::string Qqdl(const std::string& address) { return "qqdl://" + Base64(address); }

std::string WithoutPadding(std::string link) {
  while (link.ends_with('=')) link.pop_back();
  return link;
}
std::string PaddingEscaped(const std::string& link) {
  std::string out;
  for (char c : link) out += c == '=' ? std::string("%3D") : std::string(1, c);
  return out;
}
// A link whose Base64 needs padding whatever the address: "AA" + 2 + "ZZ" bytes.
const std::string kPadded = Thunder("http://h/abc");

struct Accepted {
  const char* name;
  std::string link;
  std::string address;
  std::vector<LinkWrapper> wrappers;
};

TEST(WrappedLink, ReadsWhatBrowsersAndSitesPass) {
  using W = LinkWrapper;
  ASSERT_TRUE(kPadded.ends_with('=')) << "the padding rows need a padded link";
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
      {"nested four deep",
       Qqdl(Qqdl(Qqdl(Qqdl(kPlain)))),
       kPlain,
       {W::qqdl, W::qqdl, W::qqdl, W::qqdl}},
  };
  for (const Accepted& c : cases) {
    ASSERT_TRUE(IsWrappedLink(c.link)) << c.name;
    const LinkDecoding decoding = DecodeWrappedLink(c.link);
    ASSERT_TRUE(decoding.link) << c.name << ": " << RefusalWords(decoding.refusal);
    EXPECT_EQ(decoding.link->address, c.address) << c.name;
    EXPECT_EQ(decoding.link->wrappers, c.wrappers) << c.name;
    for (char byte : decoding.link->requestAddress)
      EXPECT_TRUE(byte > 0x20 && byte < 0x7F) << c.name << ": " << decoding.link->requestAddress;
  }
}

TEST(WrappedLink, RefusesWithOneReasonEach) {
  using R = LinkRefusal;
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
      {Thunder("http://h/a\r\nSet-Cookie: x=1"), R::controlBytes},
      {Thunder("http://h/a\nb"), R::controlBytes},
      {Thunder(std::string("http://h/a\0b", 12)), R::controlBytes},
      {Qqdl("http://h/a\x7F"), R::controlBytes},
      {Qqdl("http:///a.zip"), R::noHost},
      {Qqdl("http://a@b@h/a.zip"), R::noHost},
      {"thunder://" + std::string(1024 * 1024, 'Q'), R::tooLong},
      {deep, R::nestedTooDeep},
  };
  for (const auto& [link, refusal] : cases) {
    const LinkDecoding decoding = DecodeWrappedLink(link);
    EXPECT_FALSE(decoding.link) << link.substr(0, 80);
    EXPECT_EQ(decoding.refusal, refusal) << link.substr(0, 80);
    EXPECT_EQ(RefusalWords(decoding.refusal).find('\n'), std::string::npos);
  }
}

TEST(WrappedLink, WrapsAsTheServiceDoesAndComesBack) {
  EXPECT_EQ(ThunderLinkFor(kPlain), Thunder(kPlain));
  EXPECT_EQ(FlashgetLinkFor(kPlain), Flashget(kPlain));
  for (const std::string& address :
       {kPlain, "http://h/" + kGbkName, "ftp://h/" + kUtf8Name, std::string("http://h/x")}) {
    for (const std::string& link : {ThunderLinkFor(address), FlashgetLinkFor(address)}) {
      const LinkDecoding decoding = DecodeWrappedLink(link);
      ASSERT_TRUE(decoding.link) << link;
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

TEST(WrappedLink, ShowsAndEncodesTheBytesItCarries) {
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

}  // namespace
}  // namespace tessaly
