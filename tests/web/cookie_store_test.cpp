// The cookie store takes only what libcurl's cookie engine accepts, for the
// address that set it, and hands out what a browser would send.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>

#include "tests/support/loopback_server.h"
#include "tests/support/time_scale.h"
#include "text/text_ops.h"
#include "web/cookie_store.h"
#include "web/timed_request.h"

namespace tessaly {
namespace {

using testing::Connection;
using testing::LoopbackServer;
using testing::RecordedRequest;

// "name=value" of each cookie, sorted, joined by blanks.
std::string Names(const std::vector<StoredCookie>& cookies) {
  // The store's order is not part of what the tests claim, so the pairs are sorted first: host=2
  // and dom=1 become "dom=1 host=2" whichever comes first. An empty list gives "", which is how
  // the rows below write "no cookie".
  std::vector<std::string> pairs;
  for (const StoredCookie& cookie : cookies)
    pairs.push_back(cookie.name.str() + "=" + cookie.value.str());
  std::sort(pairs.begin(), pairs.end());
  std::string joined;
  for (const std::string& pair : pairs) joined += (joined.empty() ? "" : " ") + pair;
  return joined;
}

// The cookie store outlives a single test, so it is emptied on both sides of each one. A test
// scripts the server's cookies with AnswerWith, drives an exchange with Fetch, then looks at the
// store or at the cookies the server received.
class CookieTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearCookieStore(); }
  void TearDown() override { ClearCookieStore(); }

  // PORT stands for the server's port.
  std::string At(std::string address) const {
    // Only the first PORT is replaced, and 4 is that word's length. An address without it comes
    // back unchanged.
    const std::size_t port = address.find("PORT");
    if (port != std::string::npos) address.replace(port, 4, std::to_string(server.Port()));
    return address;
  }
  // The time-out given by a caller is overwritten, so a test can set only the other options. No
  // outcome is returned: tests judge by the store's content and the server's recorded requests.
  void Fetch(const std::string& address, TimedRequestOptions options = {}) {
    Text typed(At(address));
    options.timeoutSeconds = 10;
    TimedRequest(typed, options);
  }
  void Answer(const RecordedRequest& request, Connection& connection) {
    // A match anywhere in the target lets /dir/set set cookies as /set does, which the default
    // path rows need. The /jump answer carries no cookie itself; its redirect leads to /set on
    // b.localhost, so the cookies come from that host.
    if (request.target.find("/set") != std::string::npos) {
      std::lock_guard lock(mutex);
      connection.Respond(200, "set", setCookieLines);
    } else if (request.target == "/jump") {
      connection.Respond(302, "moved", At("Location: http://b.localhost:PORT/set\r\n"));
    } else {
      connection.Respond(200, "page");
    }
  }
  // Takes complete header lines, each with its own \r\n. They stay in force for later /set
  // requests until the next call.
  void AnswerWith(std::string lines) {
    std::lock_guard lock(mutex);
    setCookieLines = std::move(lines);
  }
  std::string LastCookies() const { return testing::CookiesOfLastRequest(server); }

  std::mutex mutex;
  std::string setCookieLines;
  // Declared last and so destroyed first: the handler uses the mutex and the lines above, which
  // must outlive the server.
  LoopbackServer server{[this](const RecordedRequest& request, Connection& connection) {
    Answer(request, connection);
  }};
};

struct ScopeCase {
  const char* name;
  const char* setAt;       // the address whose response sets the cookies
  const char* lines;       // that response's header lines
  const char* ownCookies;  // the setting request's own cookies, "" for none
  const char* probe;       // the next address
  const char* sent;        // the cookies it gets ("name=value", sorted)
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of the
// struct's raw bytes.
void PrintTo(const ScopeCase& row, std::ostream* out) { *out << row.name; }

// CookieTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class CookieScopeTest : public CookieTest, public ::testing::WithParamInterface<ScopeCase> {};

// Each row is checked twice: by what the store says it would send to the probe address, and by
// what a real request there carries.
TEST_P(CookieScopeTest, StoreKeepsTheEnginesVerdict) {
  const ScopeCase& row = GetParam();
  AnswerWith(row.lines);
  Fetch(row.setAt, {.cookies = row.ownCookies});
  const std::string probe = At(row.probe);
  EXPECT_EQ(Names(CookiesFor(Text(probe))), row.sent);
  if (probe.rfind("https", 0) == 0) return;  // no TLS on the loopback server
  Fetch(probe);
  std::string sent = LastCookies();
  // The header separates cookies by "; " and Names by one blank. "a=1; b=2" turns into "a=1", two
  // blanks, "b=2", and unique then leaves one blank. The header is not sorted here; that is enough
  // while each row expects at most one cookie.
  std::replace(sent.begin(), sent.end(), ';', ' ');
  sent.erase(
      std::unique(sent.begin(), sent.end(), [](char a, char b) { return a == ' ' && b == ' '; }),
      sent.end());
  EXPECT_EQ(sent, row.sent);
}

// Several rows come in pairs, one with "mine=1" and one without, so that both kinds of exchange
// must give the same verdict. With no Path, a cookie set at /dir/set gets the path /dir: it goes
// to /dir/page but not to /other. The row names become part of the test names, so they must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, CookieScopeTest,
    ::testing::Values(
        ScopeCase{"plantedForAnotherHost", "http://evil.localhost:PORT/set",
                  "Set-Cookie: x=1; Domain=127.0.0.1; Path=/\r\n", "", "http://127.0.0.1:PORT/page",
                  ""},
        ScopeCase{"plantedForAnotherHostBesideOwnCookies", "http://evil.localhost:PORT/set",
                  "Set-Cookie: x=1; Domain=127.0.0.1; Path=/\r\n", "mine=1",
                  "http://127.0.0.1:PORT/page", ""},
        ScopeCase{"domainInValueStaysOnItsHost", "http://a.localhost:PORT/set",
                  "Set-Cookie: x=domain=1\r\n", "", "http://127.0.0.1:PORT/page", ""},
        ScopeCase{"domainInValueIsAValue", "http://a.localhost:PORT/set",
                  "Set-Cookie: x=domain=1\r\n", "", "http://a.localhost:PORT/page", "x=domain=1"},
        ScopeCase{"otherHeaderMentioningSetCookie", "http://a.localhost:PORT/set",
                  "X-Note: set-cookie: y=1; Path=/\r\n", "", "http://a.localhost:PORT/page", ""},
        ScopeCase{"redirectTargetsCookieNotOnFirstHost", "http://a.localhost:PORT/jump",
                  "Set-Cookie: c=1; Path=/\r\n", "", "http://a.localhost:PORT/page", ""},
        ScopeCase{"redirectTargetKeepsItsCookie", "http://a.localhost:PORT/jump",
                  "Set-Cookie: c=1; Path=/\r\n", "", "http://b.localhost:PORT/page", "c=1"},
        ScopeCase{"redirectBesideOwnCookies", "http://a.localhost:PORT/jump",
                  "Set-Cookie: c=1; Path=/\r\n", "mine=1", "http://a.localhost:PORT/page", ""},
        ScopeCase{"hostOnlyNotOnSubdomain", "http://a.localhost:PORT/set",
                  "Set-Cookie: h=1; Path=/\r\n", "", "http://x.a.localhost:PORT/page", ""},
        ScopeCase{"hostOnlyImportedNotOnSubdomain", "http://a.localhost:PORT/set",
                  "Set-Cookie: h=1; Path=/\r\n", "mine=1", "http://x.a.localhost:PORT/page", ""},
        ScopeCase{"defaultPathNotElsewhere", "http://a.localhost:PORT/dir/set",
                  "Set-Cookie: p=1\r\n", "", "http://a.localhost:PORT/other", ""},
        ScopeCase{"explicitPathNotElsewhere", "http://a.localhost:PORT/dir/set",
                  "Set-Cookie: p=1; Path=/dir\r\n", "", "http://a.localhost:PORT/other", ""},
        ScopeCase{"defaultPathUnderIt", "http://a.localhost:PORT/dir/set", "Set-Cookie: p=1\r\n",
                  "", "http://a.localhost:PORT/dir/page", "p=1"},
        ScopeCase{"sentOnce", "http://a.localhost:PORT/set", "Set-Cookie: a=1; Path=/\r\n", "",
                  "http://a.localhost:PORT/page", "a=1"},
        ScopeCase{"importedOnce", "http://a.localhost:PORT/set", "Set-Cookie: a=1; Path=/\r\n",
                  "mine=1", "http://a.localhost:PORT/page", "a=1"},
        ScopeCase{"secureOverHttpNotKept", "http://a.localhost:PORT/set",
                  "Set-Cookie: s=1; Secure; Path=/\r\n", "", "https://a.localhost:PORT/", ""}),
    [](const auto& info) { return info.param.name; });

// The first round sends no cookies of its own and the second sends "mine=1", so both ways into the
// store meet the flood.
TEST_F(CookieTest, ThousandsOfCookiesInOneResponseKeepTheStoreSmall) {
  for (const char* prefix : {"c", "d"}) {
    std::string lines;
    // Each name is different, c0 to c11999 and then d0 to d11999, so no cookie merely replaces an
    // earlier one.
    for (int i = 0; i < 12000; ++i)
      lines += "Set-Cookie: " + (prefix + std::to_string(i)) + "=1\r\n";
    AnswerWith(lines);
    const auto start = std::chrono::steady_clock::now();
    Fetch("http://a.localhost:PORT/set", {.cookies = std::string(prefix) == "d" ? "mine=1" : ""});
    EXPECT_LT(std::chrono::steady_clock::now() - start, testing::Scaled(std::chrono::seconds(5)));
  }
  EXPECT_LE(StoredCookies().size(), 100u);  // at most 50 from each response
  // An empty store would pass the upper limit too, so this shows that some cookies were kept.
  EXPECT_GT(StoredCookies().size(), 0u);
}

TEST_F(CookieTest, ExchangeOutsideTheStoreNeitherSendsNorKeeps) {
  AnswerWith("Set-Cookie: kept=1; Path=/\r\n");
  Fetch("http://a.localhost:PORT/set");
  AnswerWith("Set-Cookie: other=1; Path=/\r\n");
  // The answer offers other=1 while the store holds kept=1 for the same host, so this one exchange
  // tests both directions: nothing sent here, and other=1 missing from the store at the end.
  Fetch("http://a.localhost:PORT/set", {.cookieStore = false});
  EXPECT_EQ(LastCookies(), "");
  Fetch("http://a.localhost:PORT/set", {.cookies = "mine=1", .cookieStore = false});
  EXPECT_EQ(LastCookies(), "mine=1");
  EXPECT_EQ(Names(StoredCookies()), "kept=1");
}

// Exchanges reuse libcurl's handles: what one exchange's cookies were is
// never carried into the next one's.
TEST_F(CookieTest, CallersOwnCookiesGoOnlyWithTheirExchange) {
  // Only the first answer sets a cookie. The next request sends next=2 without set=1, so a
  // caller's own cookies take the place of the store's for that exchange. The last request, with
  // none of its own, gets set=1 again.
  AnswerWith("Set-Cookie: set=1; Path=/\r\n");
  Fetch("http://a.localhost:PORT/set", {.cookies = "mine=1"});
  Fetch("http://a.localhost:PORT/page", {.cookies = "next=2"});
  EXPECT_EQ(LastCookies(), "next=2");
  Fetch("http://a.localhost:PORT/page", {.cookies = "next=2", .cookieStore = false});
  EXPECT_EQ(LastCookies(), "next=2");
  Fetch("http://a.localhost:PORT/page");
  EXPECT_EQ(LastCookies(), "set=1");
}

struct SendCase {
  const char* name;
  const char* address;
  const char* sent;
};

void PrintTo(const SendCase& row, std::ostream* out) { *out << row.name; }

// Needs no server: the store is filled directly, and CookiesFor alone is asked.
class CookiesForTest : public ::testing::TestWithParam<SendCase> {
 protected:
  void SetUp() override {
    ClearCookieStore();
    // The fields are those of a Netscape cookie file, split by tabs: domain, whether subdomains
    // match, path, secure only, expiry in Unix seconds, name, value. Expiry 0 means a session
    // cookie; 1 is a second into 1970, so "old" has expired and no row expects it.
    ImportParsedCookies(
        {".a.localhost\tTRUE\t/\tFALSE\t0\tdom\t1", "a.localhost\tFALSE\t/dir\tFALSE\t0\thost\t2",
         "a.localhost\tFALSE\t/\tTRUE\t0\tsec\t3", "a.localhost\tFALSE\t/\tFALSE\t1\told\t4",
         "b.localhost\tFALSE\t/\tFALSE\t0\tother\t5"});
  }
  void TearDown() override { ClearCookieStore(); }
};

TEST_P(CookiesForTest, WhatABrowserWouldSend) {
  EXPECT_EQ(Names(CookiesFor(GetParam().address)), GetParam().sent);
}

// A path matches only at a slash, so /dir covers /dir/x but not /dirt. A domain matches only at a
// dot: xa.localhost ends in a.localhost, yet is another host. In the last row the capitals, the
// port and the query make no difference to the match.
INSTANTIATE_TEST_SUITE_P(
    Rows, CookiesForTest,
    ::testing::Values(SendCase{"ownHostAndPath", "http://a.localhost/dir/x", "dom=1 host=2"},
                      SendCase{"otherHost", "http://c.localhost/dir/x", ""},
                      SendCase{"otherPath", "http://a.localhost/other", "dom=1"},
                      SendCase{"pathPrefixNotAtSlash", "http://a.localhost/dirt", "dom=1"},
                      SendCase{"secureOnHttp", "http://a.localhost/", "dom=1"},
                      SendCase{"secureOnHttps", "https://a.localhost/dir", "dom=1 host=2 sec=3"},
                      SendCase{"subdomainOfDomainCookie", "http://x.a.localhost/dir", "dom=1"},
                      SendCase{"tailNotAtLabel", "http://xa.localhost/", ""},
                      SendCase{"capitalsPortAndQuery", "HTTP://A.localhost:81/dir?q=1",
                               "dom=1 host=2"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tessaly
