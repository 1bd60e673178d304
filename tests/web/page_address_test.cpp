// The one rule by which `tessaly`, the window and tessaly-cli take a page
// address, and the reasons they give for the others.
#include "web/page_address.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tessaly {
namespace {

using P = PageAddressProblem;

TEST(PageAddress, TakesHttpAndSchemeLessAddressesThatNameAHost) {
  struct Row {
    const char* name;
    // A std::string and not a char pointer, because one row holds a zero byte that would end a C
    // string.
    std::string address;
    PageAddressProblem problem;
  };
  const Row rows[] = {
      {"http", "http://a.example/file/1", P::none},
      {"https in capitals, blanks around", " \tHTTPS://a.example/file/1\r\n", P::none},
      {"no scheme, dotted host", "a.example/file/1", P::none},
      {"no scheme, address and port", "127.0.0.1:8765/file/1", P::none},
      {"no scheme, localhost", "localhost/file/1", P::none},
      {"no scheme, a name with a port", "files:8080/file/1", P::none},
      {"no scheme, IPv6", "[::1]:8765/file/1", P::none},
      {"a scheme and a host without a dot", "http://files/file/1", P::none},
      {"user info is no part of the host", "http://user:pw@a.example/file/1", P::none},
      {"a scheme in the query is none", "a.example/go?to=http://b.example/", P::none},
      {"empty", "", P::empty},
      {"blanks", " \t\r\n ", P::empty},
      {"too long", "http://a.example/" + std::string(kLongestPageAddress, 'x'), P::tooLong},
      {"zero byte", std::string("http://a.example/\0x", 19), P::zeroByte},
      {"not UTF-8", "http://a.example/\xFF", P::notUtf8},
      {"ftp", "ftp://a.example/file/1", P::notHttp},
      {"file in capitals", "FILE:///etc/passwd", P::notHttp},
      {"a link's scheme", "thunder://QUFaWg==", P::notHttp},
      {"httpx", "httpx://a.example/", P::notHttp},
      {"a bare word", "not-an-address", P::noHost},
      {"a bare word with a path", "files/file/1", P::noHost},
      {"javascript", "javascript:alert(1)", P::noHost},
      {"no host after the scheme", "http:///file/1", P::noHost},
      {"only user info", "http://user@/file/1", P::noHost},
      {"an empty port", "http://a.example:/file/1", P::noHost},
      {"a port that is no number", "http://a.example:80x/file/1", P::noHost},
      {"a blank in the host", "http://a .example/file/1", P::noHost},
      {"an escape in the host", "http://a\x1b]52;c;AA\x07.example/", P::noHost},
      {"a terminal escape alone", "\x1b]52;c;AAAA\x07", P::noHost},
      {"words of prose", "just words", P::noHost},
  };
  for (const Row& row : rows) {
    // All rows share one EXPECT line, so a failure is told apart by this name.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(PageAddressProblemOf(row.address), row.problem);
  }
}

TEST(PageAddress, EveryProblemHasItsOwnWords) {
  EXPECT_EQ(PageAddressWords(P::none), "");
  EXPECT_EQ(PageAddressWords(P::noHost), "the page address names no host");
  EXPECT_EQ(PageAddressWords(P::tooLong), "the page address is longer than 8192 bytes");
  std::set<std::string> seen;
  // A second insert of the same words returns false, which fails the test. The list is written by
  // hand, so a new problem must be added here to be checked; none is left out because its words
  // are empty.
  for (P problem : {P::empty, P::tooLong, P::zeroByte, P::notUtf8, P::notHttp, P::noHost})
    EXPECT_TRUE(seen.insert(PageAddressWords(problem)).second) << PageAddressWords(problem);
}

}  // namespace
}  // namespace tessaly
