#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "web/url_parts.h"

namespace tessaly {
namespace {

struct UrlCase {
  const char* name;
  Text address;
  Text host;
  Text path;
  // 80 when an http address names no port, 0 when the port text is not a number. An https address
  // gives 0 here even with a port written out: 8443 comes from SecurePort.
  int port;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of UrlCase.
void PrintTo(const UrlCase& row, std::ostream* out) { *out << row.name; }

class UrlPartsTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UrlPartsTest, SplitsAddress) {
  const UrlCase& c = GetParam();
  EXPECT_EQ(UrlHost(c.address), c.host);
  EXPECT_EQ(UrlPath(c.address), c.path);
  EXPECT_EQ(UrlPort(c.address), c.port);
}

// The row name becomes the test name suffix, so it must be unique and free of blanks and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, UrlPartsTest,
    ::testing::Values(UrlCase{"hostPortPath", "http://Host:8080/a/b", "host", "/a/b", 8080},
                      UrlCase{"bareHost", "http://host", "host", "/", 80},
                      UrlCase{"colonInPath", "http://host/x:1", "host", "/x:1", 80},
                      UrlCase{"portNotANumber", "http://host:abc/", "host", "/", 0},
                      UrlCase{"queryKept", "http://h/f?a=1#top", "h", "/f?a=1#top", 80},
                      // The scheme is matched in any letter case.
                      UrlCase{"capitalScheme", "HTTP://h:81/x", "h", "/x", 81},
                      UrlCase{"mixedCaseScheme", "Http://Host/a", "host", "/a", 80},
                      UrlCase{"capitalSecureScheme", "HTTPS://S.example/p", "s.example", "/p", 0},
                      // A one-letter host also found inside the scheme.
                      UrlCase{"hostInsideScheme", "http://p/x", "p", "/x", 80},
                      UrlCase{"noScheme", "h:82/x", "h", "/x", 82},
                      UrlCase{"httpsStripped", "https://S.example:8443/p", "s.example", "/p", 0}),
    [](const auto& info) { return info.param.name; });

TEST(UrlParts, SecureOnlyWhenAddressStartsWithHttps) {
  EXPECT_TRUE(IsSecureAddress("https://h/"));
  EXPECT_TRUE(IsSecureAddress("HTTPS://h/"));
  EXPECT_FALSE(IsSecureAddress("http://h/?next=https://x/"));
  EXPECT_FALSE(IsSecureAddress("h/https://"));
  EXPECT_EQ(SecurePort("https://h/x"), 443);
  EXPECT_EQ(SecurePort("https://h:8443/x"), 8443);
  EXPECT_EQ(SecurePort("https://h:8443"), 8443);
}

TEST(UrlParts, SchemeRecognisedInAnyCase) {
  EXPECT_TRUE(HasHttpScheme("http://h/"));
  EXPECT_TRUE(HasHttpScheme("HTTP://h/"));
  EXPECT_TRUE(HasHttpScheme("hTtPs://h/"));
  EXPECT_FALSE(HasHttpScheme("h/http://x"));
  EXPECT_FALSE(HasHttpScheme("ftp://h/"));
  EXPECT_FALSE(HasHttpScheme("http:/h"));
  EXPECT_FALSE(HasHttpScheme("http\x1A//h"));
  EXPECT_FALSE(HasHttpScheme(""));
}

struct SplitRow {
  const char* name;
  const char* address;
  bool splits;
  const char* scheme;
  const char* userInfo;
  const char* host;
  const char* port;
  const char* tail;
};

void PrintTo(const SplitRow& row, std::ostream* out) { *out << row.name; }

class SplitAddressTest : public ::testing::TestWithParam<SplitRow> {};

TEST_P(SplitAddressTest, ReadsTheAuthorityAsDownloadersDo) {
  const SplitRow& row = GetParam();
  const std::optional<AddressParts> parts = SplitAddress(row.address);
  ASSERT_EQ(parts.has_value(), row.splits);
  if (!parts) return;
  EXPECT_EQ(parts->scheme, row.scheme);
  EXPECT_EQ(parts->userInfo, row.userInfo);
  EXPECT_EQ(parts->hasUserInfo, *row.userInfo != '\0');
  EXPECT_EQ(parts->host, row.host);
  EXPECT_EQ(parts->port, row.port);
  EXPECT_EQ(parts->tail, row.tail);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SplitAddressTest,
    ::testing::Values(
        SplitRow{"plain", "http://h.example/a?b#c", true, "http", "", "h.example", "", "/a?b#c"},
        SplitRow{"port", "https://h:8443", true, "https", "", "h", "8443", ""},
        SplitRow{"schemeOnlyInTheQuery", "a.example/go?to=http://b", true, "", "", "a.example", "",
                 "/go?to=http://b"},
        SplitRow{"noScheme", "h.example:80/x", true, "", "", "h.example", "80", "/x"},
        SplitRow{"userInfo", "http://u:p@h/x", true, "http", "u:p", "h", "", "/x"},
        SplitRow{"lastAtCounts", "http://a@b@h/x", true, "http", "a@b", "h", "", "/x"},
        SplitRow{"queryEndsAuthority", "http://h?@evil/", true, "http", "", "h", "", "?@evil/"},
        SplitRow{"ipv6", "http://[::1]:8080/x", true, "http", "", "[::1]", "8080", "/x"},
        SplitRow{"ipv6NoPort", "http://[::1]/x", true, "http", "", "[::1]", "", "/x"},
        SplitRow{"ipv6Unclosed", "http://[::1/x", false, "", "", "", "", ""},
        SplitRow{"ipv6ThenJunk", "http://[::1]x/", false, "", "", "", "", ""},
        SplitRow{"emptyHost", "http:///x", true, "http", "", "", "", "/x"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessaly
