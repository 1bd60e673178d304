// Asking where a download address leads: each hop with the store's cookies
// for that hop's host only, a bounded number of hops, no scheme but http and
// https, and never the body of what the address serves.
#include "web/redirect_chain.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/support/loopback_server.h"
#include "web/cookie_store.h"
#include "web/timed_request.h"

namespace tessaly {
namespace {

using testing::Connection;
using testing::LoopbackServer;
using testing::RecordedRequest;

std::string Cookies(const RecordedRequest& request) {
  std::string cookies;
  for (const std::string& line : request.headerLines)
    if (line.rfind("Cookie: ", 0) == 0) cookies += (cookies.empty() ? "" : "; ") + line.substr(8);
  return cookies;
}

class RedirectChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearCookieStore();
    // The service's session, in the store as a retrieval leaves it.
    Text set(Address("page", "/set"));
    TimedRequest(set);
    ASSERT_EQ(StoredCookies().size(), 1u);
  }
  void TearDown() override { ClearCookieStore(); }

  // Every NAME.localhost is this server, and another host to the store.
  std::string Address(const std::string& host, const std::string& path) const {
    return "http://" + host + ".localhost:" + std::to_string(server.Port()) + path;
  }
  RedirectChain Follow(const std::string& address, bool storeCookies = true) {
    return FollowRedirectChain({address, "http://page.localhost/file/1", "agent/1", storeCookies});
  }

  // 1 once the reader of "/huge" closed its connection, 2 when it did not in time.
  std::atomic<int> hugeEnded{0};
  LoopbackServer server{[this](const RecordedRequest& request, Connection& connection) {
    const std::string& target = request.target;
    const std::string port = std::to_string(server.Port());
    if (target == "/set") {
      connection.Respond(200, "", "Set-Cookie: sid=1; Path=/\r\n");
    } else if (target == "/to-storage") {
      connection.Respond(302, "moved", "Location: http://storage.localhost:" + port + "/f.bin\r\n");
    } else if (target == "/relative") {
      connection.Respond(307, "", "Location: /f.bin?x=1\r\n");
    } else if (target == "/sets-then-moves") {
      connection.Respond(302, "", "Set-Cookie: hop=2; Path=/\r\nLocation: /f.bin\r\n");
    } else if (target.rfind("/loop/", 0) == 0) {
      connection.Respond(302, "", "Location: /loop/" + target.substr(6) + "x\r\n");
    } else if (target == "/to-file") {
      connection.Respond(302, "", "Location: file:///etc/passwd\r\n");
    } else if (target == "/to-ftp") {
      connection.Respond(301, "", "Location: ftp://storage.localhost/f.bin\r\n");
    } else if (target == "/long-redirect") {
      connection.Respond(302, std::string(1 << 20, 'x'), "Location: /f.bin\r\n");
    } else if (target == "/huge") {
      // A gibibyte announced, a little sent, then nothing until the reader goes.
      connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 1073741824\r\n\r\n" +
                      std::string(4096, 'x'));
      hugeEnded = connection.WaitForPeerClose(std::chrono::seconds(30)) ? 1 : 2;
    } else {
      connection.Respond(200, "the file");
    }
  }};
};

TEST_F(RedirectChainTest, EachHopCarriesOnlyTheCookiesOfItsOwnHost) {
  const RedirectChain chain = Follow(Address("page", "/to-storage"));
  EXPECT_EQ(chain.end, ChainEnd::arrived);
  EXPECT_EQ(chain.address, Address("storage", "/f.bin"));
  EXPECT_EQ(chain.hops, 1);
  EXPECT_EQ(chain.outcome.status, 200);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);  // the cookie's, then the two hops
  EXPECT_EQ(Cookies(requests[1]), "sid=1");
  EXPECT_EQ(Cookies(requests[2]), "");
  for (std::size_t i = 1; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].method, "GET");
    EXPECT_EQ(requests[i].Header("Referer"), "http://page.localhost/file/1");
    EXPECT_EQ(requests[i].Header("User-Agent"), "agent/1");
  }
}

TEST_F(RedirectChainTest, WithoutTheStoreNoHopSendsACookie) {
  const RedirectChain chain = Follow(Address("page", "/to-storage"), false);
  EXPECT_EQ(chain.end, ChainEnd::arrived);
  for (const RecordedRequest& request : server.Requests()) {
    if (request.target == "/set") continue;
    EXPECT_EQ(Cookies(request), "") << request.target;
  }
}

TEST_F(RedirectChainTest, CookiesAHopSetsGoOnToTheirOwnHost) {
  const RedirectChain chain = Follow(Address("page", "/sets-then-moves"));
  EXPECT_EQ(chain.end, ChainEnd::arrived);
  EXPECT_EQ(chain.address, Address("page", "/f.bin"));
  const std::string sent = testing::CookiesOfLastRequest(server);
  EXPECT_TRUE(sent == "sid=1; hop=2" || sent == "hop=2; sid=1") << sent;
}

TEST_F(RedirectChainTest, RelativeLocationIsReadAgainstTheHop) {
  const RedirectChain chain = Follow(Address("page", "/relative"));
  EXPECT_EQ(chain.end, ChainEnd::arrived);
  EXPECT_EQ(chain.address, Address("page", "/f.bin?x=1"));
}

TEST_F(RedirectChainTest, EndlessChainStopsAtTheHopLimit) {
  const RedirectChain chain = Follow(Address("page", "/loop/"));
  EXPECT_EQ(chain.end, ChainEnd::tooManyHops);
  EXPECT_EQ(chain.hops, kMostRedirectHops);
  // The first request and one for each hop followed; the last redirect is not.
  EXPECT_EQ(server.Requests().size(), 1u + 1u + kMostRedirectHops);
}

TEST_F(RedirectChainTest, OtherSchemesAreRefusedAndNeverAsked) {
  for (const char* path : {"/to-file", "/to-ftp"}) {
    SCOPED_TRACE(path);
    const std::size_t before = server.Requests().size();
    const RedirectChain chain = Follow(Address("page", path));
    EXPECT_EQ(chain.end, ChainEnd::notHttp);
    EXPECT_EQ(server.Requests().size(), before + 1);
  }
  EXPECT_EQ(Follow(Address("page", "/to-file")).address, "file:///etc/passwd");
  EXPECT_EQ(Follow("file:///etc/passwd").end, ChainEnd::notHttp);
}

TEST_F(RedirectChainTest, TheBodyIsNotDownloaded) {
  // Reading on would wait for the rest of the gibibyte until the chain's time-out.
  const RedirectChain chain = Follow(Address("storage", "/huge"));
  EXPECT_EQ(chain.end, ChainEnd::arrived);
  EXPECT_EQ(chain.outcome.end, ExchangeEnd::answered);
  EXPECT_EQ(chain.outcome.status, 200);
  // The reader let go of the connection (bounded: the server waits 30 s at most).
  while (hugeEnded == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(hugeEnded, 1);
}

// A redirect's body is read through, up to a limit: a megabyte of it is no answer.
TEST_F(RedirectChainTest, RedirectWithAnEndlessBodyIsNoAnswer) {
  const RedirectChain chain = Follow(Address("page", "/long-redirect"));
  EXPECT_EQ(chain.end, ChainEnd::noAnswer);
  EXPECT_EQ(chain.hops, 0);
}

TEST_F(RedirectChainTest, NoAnswerIsSaid) {
  LoopbackServer* gone = new LoopbackServer([](const RecordedRequest&, Connection&) {});
  const int port = gone->Port();
  delete gone;
  const RedirectChain chain = Follow("http://127.0.0.1:" + std::to_string(port) + "/f.bin");
  EXPECT_EQ(chain.end, ChainEnd::noAnswer);
  EXPECT_EQ(chain.outcome.end, ExchangeEnd::couldNotConnect);
}

}  // namespace
}  // namespace tessaly
