// The hand-off sends a cookie only to the host that a downloader really
// contacts: an address with user info is matched without it, and one whose
// user info could be read two ways is not handed on at all. The table is
// checked against the record and against libcurl itself, fetching each
// address with the same cookie store.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "handoff/contacted_host.h"
#include "handoff/handoff_from_store.h"
#include "tests/support/loopback_server.h"
#include "tests/support/time_scale.h"
#include "web/cookie_store.h"
#include "web/curl_api.h"
#include "web/curl_global.h"
#include "web/curl_handles.h"

namespace tessaly {
namespace {

using testing::Connection;
using testing::LoopbackServer;
using testing::RecordedRequest;

struct ScopeRow {
  const char* name;
  const char* address;
  std::optional<std::string> host;  // nothing: the address is refused
  const char* cookies;              // what goes along to that host
};

void PrintTo(const ScopeRow& row, std::ostream* out) { *out << row.name; }

// The store holds sid=1 for page.localhost (the service) and o=2 for other.localhost.
const ScopeRow kRows[] = {
    {"plainHost", "http://page.localhost/f.bin", "page.localhost", "sid=1"},
    {"hostAndPort", "http://page.localhost:8080/f.bin", "page.localhost", "sid=1"},
    {"user", "http://user@page.localhost/f.bin", "page.localhost", "sid=1"},
    {"userAndPassword", "http://user:pass@other.localhost/f.bin", "other.localhost", "o=2"},
    {"serviceHostAsUserInfo", "http://page.localhost:1@evil.localhost:8080/f.bin", "evil.localhost",
     ""},
    {"serviceHostAsUserInfoWithoutScheme", "page.localhost:1@evil.localhost/f.bin",
     "evil.localhost", ""},
    {"otherHostAsUserInfo", "http://evil.localhost:1@page.localhost/f.bin", "page.localhost",
     "sid=1"},
    {"atInPath", "http://page.localhost/a@evil.localhost/f.bin", "page.localhost", "sid=1"},
    {"queryWithoutPath", "http://page.localhost?u=1", "page.localhost", "sid=1"},
    {"twoAts", "http://a@page.localhost@evil.localhost/f.bin", std::nullopt, ""},
    {"atAfterQuestionMark", "http://evil.localhost?@page.localhost/f.bin", std::nullopt, ""},
    {"atAfterHash", "http://evil.localhost#@page.localhost/f.bin", std::nullopt, ""},
    {"atAfterQuestionMarkWithoutPath", "http://evil.localhost?x@page.localhost", std::nullopt, ""},
    {"backslashBeforeAt", "http://evil.localhost\\@page.localhost/f.bin", std::nullopt, ""},
    {"backslashAfterAt", "http://page.localhost:1@evil.localhost\\x/f.bin", std::nullopt, ""},
    {"ipv6", "http://[::1]:8080/f.bin", "[::1]", ""},
    {"ipv6AfterUserInfo", "http://page.localhost@[::1]/f.bin", "[::1]", ""},
    {"upperCase", "HTTP://PAGE.Localhost/f.bin", "page.localhost", "sid=1"},
    {"upperCaseAfterUserInfo", "http://page.localhost:1@EVIL.LOCALHOST/f.bin", "evil.localhost",
     ""},
    {"emptyHostAfterUserInfo", "http://page.localhost:1@/f.bin", std::nullopt, ""},
    {"emptyHostBeforePort", "http://:8080/f.bin", std::nullopt, ""},
    {"emptyHostAfterUserInfoBeforePort", "http://page.localhost@:8080/f.bin", std::nullopt, ""},
    // A downloader contacts the host "http"; the tool's own split reads page.localhost.
    {"schemeAsHost", "http://http://page.localhost/f.bin", std::nullopt, ""},
    {"schemeAsHostAfterUserInfo", "http://user:x@http://page.localhost/f.bin", std::nullopt, ""},
};

class CookieScopeTest : public ::testing::TestWithParam<ScopeRow> {
 protected:
  void SetUp() override {
    ClearCookieStore();
    ASSERT_TRUE(Fetch("http://page.localhost/set/sid"));
    ASSERT_TRUE(Fetch("http://other.localhost/set/o"));
    ASSERT_EQ(StoredCookies().size(), 2u);
  }
  void TearDown() override { ClearCookieStore(); }

  // One transfer through libcurl with the process's cookie store, whatever
  // host and port the address names: every connection goes to the server.
  bool Fetch(const std::string& address) {
    const CurlApi* curl = Curl();
    if (curl == nullptr || curl_global::CookieShare() == nullptr) return false;
    const std::string redirect = "::127.0.0.1:" + std::to_string(server.Port());
    const SlistHandle connectTo(curl->slist_append(nullptr, redirect.c_str()), {curl});
    EasyHandle easy(curl);
    const long seconds = testing::Scaled(std::chrono::seconds(10)).count() / 1000;
    if (connectTo == nullptr || !easy.Set(CURLOPT_URL, address.c_str()) ||
        !easy.Set(CURLOPT_SHARE, curl_global::CookieShare()) || !easy.Set(CURLOPT_COOKIEFILE, "") ||
        !easy.Set(CURLOPT_CONNECT_TO, connectTo.get()) || !easy.Set(CURLOPT_TIMEOUT, seconds))
      return false;
    const MultiHandle multi(curl->multi_init(), {curl});
    if (multi == nullptr || curl->multi_add_handle(multi.get(), easy.get()) != CURLM_OK)
      return false;
    int running = 1;
    while (running > 0) {
      if (curl->multi_perform(multi.get(), &running) != CURLM_OK) break;
      if (running > 0 && curl->multi_poll(multi.get(), nullptr, 0, 100, nullptr) != CURLM_OK) break;
    }
    bool done = false;
    int left = 0;
    while (const CURLMsg* message = curl->multi_info_read(multi.get(), &left))
      if (message->msg == CURLMSG_DONE) done = message->data.result == CURLE_OK;
    curl->multi_remove_handle(multi.get(), easy.get());
    return done;
  }

  std::string LastCookies() const { return testing::CookiesOfLastRequest(server); }

  LoopbackServer server{[](const RecordedRequest& request, Connection& connection) {
    constexpr std::string_view kSet = "/set/";
    if (request.target.rfind(kSet, 0) == 0)
      connection.Respond(200, "set",
                         "Set-Cookie: " + request.target.substr(kSet.size()) + "=" +
                             (request.target.ends_with("sid") ? "1" : "2") + "; Path=/\r\n");
    else
      connection.Respond(200, "file");
  }};
};

TEST_P(CookieScopeTest, CookiesGoOnlyToTheHostContacted) {
  const ScopeRow& row = GetParam();
  const auto record =
      HandoffFromStore(AddressBox::plain, Text(row.address), Text("http://page.localhost/file/1"));
  ASSERT_EQ(record.has_value(), row.host.has_value());
  // A plain address without a scheme is an "http://" one.
  const auto unwrapped = UnwrappedAddress(AddressBox::plain, Text(row.address));
  ASSERT_TRUE(unwrapped.has_value());
  const auto contacted = ContactedAddressOf(unwrapped->view());
  ASSERT_EQ(contacted.has_value(), row.host.has_value());
  if (!row.host) {
    EXPECT_TRUE(StoreCookiesFor(Text(row.address)).empty());
    return;
  }
  EXPECT_EQ(contacted->host, *row.host);
  EXPECT_EQ(record->cookies, row.cookies);
  // The address handed on is what the page chose, user info and all.
  std::string_view chosen = row.address;
  if (const std::size_t scheme = chosen.find("://"); scheme != std::string_view::npos)
    chosen.remove_prefix(scheme + 3);
  EXPECT_TRUE(record->address.ends_with(chosen)) << record->address;
}

TEST_P(CookieScopeTest, RecordSendsWhatLibcurlSendsForTheSameAddress) {
  const ScopeRow& row = GetParam();
  const auto record =
      HandoffFromStore(AddressBox::plain, Text(row.address), Text("http://page.localhost/file/1"));
  if (!row.host) {
    EXPECT_FALSE(record.has_value());  // refused: nothing to compare
    return;
  }
  ASSERT_TRUE(record.has_value());
  ASSERT_TRUE(Fetch(record->address)) << record->address;
  EXPECT_EQ(LastCookies(), record->cookies);
}

// Links carry ftp addresses; no cookie of the web host goes to its ftp server.
TEST_P(CookieScopeTest, NoCookieGoesWithAnFtpAddress) {
  const ScopeRow& row = GetParam();
  if (!row.host || std::string_view(row.cookies).empty()) return;  // the rows that send cookies over http
  std::string ftp(row.address);
  if (const std::size_t scheme = ftp.find("://"); scheme != std::string::npos)
    ftp.erase(0, scheme + 3);
  ftp = "ftp://" + ftp;
  EXPECT_TRUE(StoreCookiesFor(Text(ftp)).empty()) << ftp;
  const auto record =
      HandoffFromStore(AddressBox::plain, Text(ftp), Text("http://page.localhost/file/1"));
  ASSERT_TRUE(record.has_value()) << ftp;
  EXPECT_EQ(record->cookies, "");
}

INSTANTIATE_TEST_SUITE_P(Rows, CookieScopeTest, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tessaly
