/*
 * Checks how request header text is put together and how cookies are read from a response, using
 * strings alone and no network. A table of HeaderCase rows runs CompleteHeaders and compares the
 * entire result, so the order of lines and each CR LF count. The remaining tests cover an address
 * that contains line breaks, the choice of the agent, and the two forms in which ParseSetCookies
 * returns cookies.
 */
#include <gtest/gtest.h>

#include "web/request_headers.h"
#include "web/set_cookie.h"

namespace tessaly {
namespace {

// Ends with its own CR LF, so the expected texts below can join it directly to the next line.
constexpr const char* kAccept =
    "Accept: image/gif, image/bmp, image/x-xbitmap, image/jpeg, image/pjpeg, "
    "application/x-shockwave-flash, application/vnd.ms-excel, application/vnd.ms-powerpoint, "
    "application/msword, */*\r\n";

struct HeaderCase {
  // Also becomes the GoogleTest case name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  Text headers;
  Text method;
  int bodyLength;
  Text cookies;
  std::string expected;
};

// GoogleTest finds this by argument-dependent lookup and names the row by it; otherwise it would
// print the raw bytes of the struct.
void PrintTo(const HeaderCase& row, std::ostream* out) { *out << row.name; }

class CompleteHeadersTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(CompleteHeadersTest, AppendsDefaultsInOrder) {
  const HeaderCase& c = GetParam();
  EXPECT_EQ(CompleteHeaders(c.headers, "http://h/p", c.method, c.bodyLength, c.cookies).str(),
            c.expected);
}

// In refererNoRemoved only the word goes and its CR LF stays, which leaves an empty line before
// Accept-Language. A POST of length 0 gets neither Content-Type nor Content-Length. A Cookie line
// ends with a second CR LF, and two spaces count as cookies given, so they follow "Cookie: " as
// they are.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompleteHeadersTest,
    ::testing::Values(
        HeaderCase{"allDefaults", "", "GET", 0, "",
                   std::string(kAccept) + "Referer: http://h/p\r\nAccept-Language: zh-cn\r\n"},
        HeaderCase{"languageSuppressesAccept", "accept-language: en\r\n", "GET", 0, "",
                   "accept-language: en\r\nReferer: http://h/p\r\n"},
        HeaderCase{"ownReferer", "Referer: http://x/\r\n", "GET", 0, "",
                   std::string("Referer: http://x/\r\n") + kAccept + "Accept-Language: zh-cn\r\n"},
        HeaderCase{"refererNoRemoved", "Accept: */*\r\nRefererNo\r\n", "GET", 0, "",
                   "Accept: */*\r\n\r\nAccept-Language: zh-cn\r\n"},
        HeaderCase{"postWithBody", "Accept: */*\r\nReferer: r\r\nAccept-Language: x\r\n", "POST",
                   12, "",
                   "Accept: */*\r\nReferer: r\r\nAccept-Language: x\r\n"
                   "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 12\r\n"},
        HeaderCase{"postEmptyBody", "Accept: */*\r\nReferer: r\r\nAccept-Language: x\r\n", "POST",
                   0, "", "Accept: */*\r\nReferer: r\r\nAccept-Language: x\r\n"},
        HeaderCase{"cookieLast", "Accept: */*\r\nReferer: r\r\nAccept-Language: x\r\n", "POST", 3,
                   "a=1",
                   "Accept: */*\r\nReferer: r\r\nAccept-Language: x\r\n"
                   "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 3\r\n"
                   "Cookie: a=1\r\n\r\n"},
        HeaderCase{"blankCookiesStillSent", "Accept: */*\r\nReferer: r\r\nAccept-Language: x\r\n",
                   "GET", 0, "  ",
                   "Accept: */*\r\nReferer: r\r\nAccept-Language: x\r\nCookie:   \r\n\r\n"}),
    [](const auto& info) { return info.param.name; });

TEST(CompleteHeaders, AddressCannotStartAHeaderLine) {
  // CR and LF in the address become %0D and %0A, so the rest stays inside the Referer value. The
  // space and the colon are kept.
  const Text headers = CompleteHeaders("Accept: */*\r\nAccept-Language: x\r\n",
                                       "http://h/p\r\nX-Injected: 1", "GET", 0, "");
  EXPECT_EQ(headers.str(),
            "Accept: */*\r\nAccept-Language: x\r\nReferer: http://h/p%0D%0AX-Injected: 1\r\n");
}

TEST(AgentFor, DefaultOrCallersLine) {
  EXPECT_EQ(AgentFor("").str().substr(0, 37), "Mozilla/4.0 (compatible; MSIE 6.0; Wi");
  // The name matches in any letter case, and the spaces around the value are dropped.
  EXPECT_EQ(AgentFor("X: 1\r\nuser-agent:  Tool/2 \r\n"), "Tool/2");
  // A last line without CR LF gives an empty agent.
  EXPECT_EQ(AgentFor("User-Agent: Tool/2"), "");
}

TEST(ParseSetCookies, BuildsCookieStringAndStoredPairs) {
  const ResponseCookies set = ParseSetCookies(
      "HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\nX: y\r\nset-cookie: b=2; path=/\r\n\r\n");
  // The string keeps each cookie up to and including its first semicolon, while the stored data
  // keeps all that follows the first equals sign, attributes included.
  EXPECT_EQ(set.cookieString, "a=1;b=2;");
  ASSERT_EQ(set.cookies.size(), 2u);
  EXPECT_EQ(set.cookies[0].name, "a");
  EXPECT_EQ(set.cookies[0].data, "1; path=/");
  EXPECT_EQ(set.cookies[1].name, "b");
  EXPECT_EQ(set.cookies[1].data, "2; path=/");
}

TEST(ParseSetCookies, LineWithoutSemicolonAndNoCookies) {
  const ResponseCookies set = ParseSetCookies("HTTP/1.1 200 OK\r\nSet-Cookie: c=3\r\n\r\n");
  // With no semicolon in the line the string receives only the separator, yet the stored pair is
  // complete.
  EXPECT_EQ(set.cookieString, ";");
  ASSERT_EQ(set.cookies.size(), 1u);
  EXPECT_EQ(set.cookies[0].name, "c");
  EXPECT_EQ(set.cookies[0].data, "3");
  EXPECT_EQ(ParseSetCookies("HTTP/1.1 200 OK\r\nX: y\r\n\r\n").cookieString, "");
  EXPECT_TRUE(ParseSetCookies("").cookies.empty());
}

}  // namespace
}  // namespace tessaly
