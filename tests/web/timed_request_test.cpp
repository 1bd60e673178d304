/*
 * Runs TimedRequest against a loopback server and checks the request lines sent, the body returned
 * and the values written back through the options. The server picks its behaviour from the request
 * path, and each test reads the server's record to see what really arrived. Time-outs, stops and
 * the count of running workers are checked against the clock, with slack that is scaled. The
 * cookie store is shared between tests, so the fixture clears it before each one. A few tests call
 * TransferUrl or TimeoutMessage directly.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include "tests/support/loopback_server.h"
#include "tests/support/time_scale.h"
#include "text/gbk_literal.h"
#include "text/text_ops.h"
#include "web/cookie_store.h"
#include "web/http_transfer.h"
#include "web/request_worker.h"
#include "web/thread.h"
#include "web/timed_request.h"
#include "web/url_parts.h"

namespace tessaly {
namespace {

using testing::Connection;
using testing::LoopbackServer;
using testing::RecordedRequest;
using Clock = std::chrono::steady_clock;

// Answers by path: the tests below say what each path does.
void Answer(const RecordedRequest& request, Connection& connection) {
  // The target includes the query, so "/page?next=..." equals none of the paths below and gets the
  // echo at the end.
  const std::string& target = request.target;
  if (target == "/set-cookies") {
    connection.Respond(200, "set", "Set-Cookie: a=1; path=/\r\nSet-Cookie: b=2; path=/\r\n");
  } else if (target == "/redirect") {
    connection.Respond(302, "moved", "Location: /target\r\n");
  } else if (target == "/redirect-ftp") {
    connection.Respond(302, "moved", "Location: ftp://127.0.0.1/x\r\n");
  } else if (target == "/target") {
    connection.Respond(200, "arrived");
  } else if (target == "/stall") {
    // Far longer than the one-second limit the time-out tests pass, so the server's own end cannot
    // be mistaken for theirs.
    connection.Stall(std::chrono::seconds(20));
  } else if (target == "/half-body") {
    // Announces 1000 bytes and sends 500, so the body ends short of its announced length.
    connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(500, 'x'));
  } else if (target == "/big-headers") {
    // Each filler line has at least 54 bytes: 12 for the name and separator, 40 of filler and 2
    // for CR LF. That makes over 108000 bytes before the cookie, which is found only if the
    // headers are read to their end.
    std::string headers;
    for (int i = 0; i < 2000; ++i)
      headers += "X-Filler-" + std::to_string(i) + ": " + std::string(40, 'f') + "\r\n";
    connection.Respond(200, "ok", headers + "Set-Cookie: late=1; path=/\r\n");
  } else if (target == "/utf8") {
    // UTF-8 for the two characters that ConversionOfBody expects back in GBK.
    connection.Respond(200, "\xE4\xB8\xAD\xE6\x96\x87");
  } else {
    // Echoes method and body, so a GET without a body gives "page:GET:".
    connection.Respond(200, "page:" + request.method + ":" + request.body);
  }
}

// The cookie pairs of a Cookie header, in any order.
std::set<std::string> CookiePairs(const std::string& header) {
  std::set<std::string> pairs;
  std::size_t start = 0;
  while (start < header.size()) {
    std::size_t end = header.find("; ", start);
    // The last pair has no separator after it. For "a=1; b=2" the first end is 3 and the next
    // start 5; then end becomes 8, and start moves to 10 and ends the loop.
    if (end == std::string::npos) end = header.size();
    pairs.insert(header.substr(start, end - start));
    start = end + 2;
  }
  return pairs;
}

// GoogleTest builds a new fixture for each test, so every test has its own server and an empty
// request record.
class TimedRequestTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearCookieStore(); }

  Bytes Fetch(const std::string& path, const TimedRequestOptions& options = {}) {
    // TimedRequest can rewrite the address it is given, so it needs a variable. Tests that check
    // the rewritten address call it directly.
    Text address(server.Url(path));
    return TimedRequest(address, options);
  }
  RecordedRequest LastRequest() {
    const auto requests = server.Requests();
    // If nothing arrived, an empty record makes the caller's comparison fail instead of reading
    // the back of an empty vector.
    return requests.empty() ? RecordedRequest() : requests.back();
  }
  static bool WorkersEndWithin(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + testing::Scaled(limit);
    while (RunningRequestWorkers() > 0 && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Counts again after the loop, so a worker that ended just at the deadline still passes.
    return RunningRequestWorkers() == 0;
  }

  LoopbackServer server{Answer};
};

TEST_F(TimedRequestTest, GetSendsDefaultHeadersInOrder) {
  Text headers;
  EXPECT_EQ(Fetch("/page", {.responseHeaders = &headers}), Bytes(std::string_view("page:GET:")));
  const RecordedRequest request = LastRequest();
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.Header("User-Agent").substr(0, 34), "Mozilla/4.0 (compatible; MSIE 6.0;");
  EXPECT_EQ(request.Header("Referer"), server.Url("/page"));
  EXPECT_EQ(request.Header("Accept-Language"), "zh-cn");
  EXPECT_EQ(request.Header("Accept").substr(0, 10), "image/gif,");
  EXPECT_FALSE(request.HasHeader("Cookie"));
  // The system's lines keep their order.
  std::vector<std::string> names;
  // Cuts each line at its colon, which leaves the names in the order they were sent.
  for (const std::string& line : request.headerLines)
    names.push_back(line.substr(0, line.find(':')));
  const auto accept = std::find(names.begin(), names.end(), "Accept");
  ASSERT_NE(accept, names.end());
  EXPECT_EQ(*(accept + 1), "Referer");
  EXPECT_EQ(*(accept + 2), "Accept-Language");
  // The headers handed back begin with the status line.
  EXPECT_EQ(TextLeft(headers, 9), "HTTP/1.1 ");
}

TEST_F(TimedRequestTest, CallersHeaderLinesShapeTheRequest) {
  // RefererNo is an instruction and not a header: it keeps the default Referer out and must not
  // reach the server itself.
  Fetch("/page", {.extraHeaders = "Accept-Language: en\r\nUser-Agent: Tool/2\r\nRefererNo\r\n"});
  const RecordedRequest request = LastRequest();
  EXPECT_FALSE(request.HasHeader("Accept"));  // an Accept-Language line suppresses it
  EXPECT_EQ(request.Header("Accept-Language"), "en");
  EXPECT_FALSE(request.HasHeader("Referer"));
  EXPECT_EQ(request.Header("User-Agent"), "Tool/2");
  for (const std::string& line : request.headerLines)
    EXPECT_EQ(line.find("RefererNo"), std::string::npos);
}

TEST_F(TimedRequestTest, PostWithAndWithoutBody) {
  // Method 1 sends a POST; the default is GET.
  EXPECT_EQ(Fetch("/form", {.method = 1, .body = Bytes(std::string_view("a=1&b=2"))}),
            Bytes(std::string_view("page:POST:a=1&b=2")));
  RecordedRequest request = LastRequest();
  EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(request.Header("Content-Length"), "7");
  EXPECT_FALSE(request.HasHeader("Expect"));

  // An empty body leaves out both lines that describe a body, though the method is still POST.
  Fetch("/form", {.method = 1});
  request = LastRequest();
  EXPECT_EQ(request.method, "POST");
  EXPECT_FALSE(request.HasHeader("Content-Type"));
  EXPECT_FALSE(request.HasHeader("Content-Length"));
}

TEST_F(TimedRequestTest, CookieLineComesLast) {
  Fetch("/form", {.method = 1, .body = Bytes(std::string_view("x")), .cookies = "k=v; j=w"});
  const RecordedRequest request = LastRequest();
  ASSERT_FALSE(request.headerLines.empty());
  EXPECT_EQ(request.headerLines.back(), "Cookie: k=v; j=w");
}

TEST_F(TimedRequestTest, StoreCarriesCookiesUnlessCallerGivesItsOwn) {
  Text cookies;
  Text headers;
  Fetch("/set-cookies", {.responseHeaders = &headers, .responseCookies = &cookies});
  // Here the attributes are gone; the raw header text checked next still has them.
  EXPECT_EQ(cookies, "a=1;b=2;");
  EXPECT_GT(FindText(headers, "Set-Cookie: b=2; path=/"), 0);

  Fetch("/page");
  // Compared as a set, because the order in which the store sends its cookies is not part of the
  // check.
  EXPECT_EQ(CookiePairs(LastRequest().Header("Cookie")), (std::set<std::string>{"a=1", "b=2"}));

  // The caller's cookies replace those of the store and are not merged with them.
  Fetch("/page", {.cookies = "mine=1"});
  const RecordedRequest own = LastRequest();
  EXPECT_EQ(own.Header("Cookie"), "mine=1");
  int cookieLines = 0;
  // rfind with position 0 matches only at the start of the line, and the comparison adds 0 or 1. A
  // second Cookie line from the store would make the sum 2.
  for (const std::string& line : own.headerLines) cookieLines += line.rfind("Cookie:", 0) == 0;
  EXPECT_EQ(cookieLines, 1);
}

TEST_F(TimedRequestTest, CookiesOfCallersRequestStillReachTheStore) {
  // The caller's own cookies keep the store out of the request, but the cookies in the response
  // are still stored, as the next request shows.
  Fetch("/set-cookies", {.cookies = "mine=1"});
  Fetch("/page");
  EXPECT_EQ(CookiePairs(LastRequest().Header("Cookie")), (std::set<std::string>{"a=1", "b=2"}));
}

TEST_F(TimedRequestTest, RedirectsFollowedOnlyWhenAsked) {
  EXPECT_EQ(Fetch("/redirect"), Bytes(std::string_view("arrived")));
  EXPECT_EQ(LastRequest().target, "/target");
  // Without following, the caller gets the body of the 302 response itself.
  EXPECT_EQ(Fetch("/redirect", {.followRedirects = false}), Bytes(std::string_view("moved")));
  EXPECT_EQ(LastRequest().target, "/redirect");
}

TEST_F(TimedRequestTest, RedirectToAnotherSchemeIsNotFollowed) {
  const Bytes body = Fetch("/redirect-ftp");
  // What the body holds instead is left open. The record below shows that no further request
  // reached this server.
  EXPECT_NE(body, Bytes(std::string_view("arrived")));
  EXPECT_EQ(LastRequest().target, "/redirect-ftp");
}

TEST_F(TimedRequestTest, StalledServerTimesOutAndLeavesNoWorker) {
  // A marker value: it shows whether the request wrote to the variable at all.
  Text headers = "before";
  const auto start = Clock::now();
  const Bytes body = Fetch("/stall", {.timeoutSeconds = 1, .responseHeaders = &headers});
  const auto took = Clock::now() - start;
  EXPECT_EQ(body, ToBytes(TimeoutMessage()));
  EXPECT_GE(took, std::chrono::milliseconds(1000));
  EXPECT_LT(took,
            std::chrono::milliseconds(1000) + testing::Scaled(std::chrono::milliseconds(500)));
  EXPECT_EQ(headers, "before");  // out-parameters keep their values after a time-out
  // The server stalls for 20 seconds, so the worker has to give up by itself and not wait for the
  // peer.
  EXPECT_TRUE(WorkersEndWithin(std::chrono::milliseconds(500)));
}

// A step's thread does its exchanges itself; any other thread hands them to a
// worker and waits. Either way the answer, the time-out and its message, and
// what is written back, are the same.
TEST_F(TimedRequestTest, StepThreadAndWaitingCallerEndAlike) {
  struct Case {
    const char* path;
    int timeoutSeconds;
    Bytes body;
    ExchangeEnd end;
    // Upper limit for the whole exchange, scaled before use. For the stall it is the time-out of
    // one second plus 500 ms.
    std::chrono::milliseconds longest;
  };
  // The last row asks for a page that is answered at once, yet a limit of 0 seconds must still end
  // as a time-out.
  const Case cases[] = {
      {"/page", 5, Bytes(std::string_view("page:GET:")), ExchangeEnd::answered,
       std::chrono::milliseconds(1000)},
      {"/stall", 1, ToBytes(TimeoutMessage()), ExchangeEnd::timedOut,
       std::chrono::milliseconds(1500)},
      {"/page", 0, ToBytes(TimeoutMessage()), ExchangeEnd::timedOut,
       std::chrono::milliseconds(500)},
  };
  // Shared with the step, which may outlive a failed test.
  struct Result {
    Bytes body;
    ExchangeOutcome outcome;
    Text headers = "before";
    std::atomic<bool> done{false};
  };
  for (const bool onStep : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(onStep ? "step thread, " : "waiting caller, ") + c.path + " in " +
                   std::to_string(c.timeoutSeconds) + " s");
      const auto result = std::make_shared<Result>();
      const std::string url = server.Url(c.path);
      // Holds the result and the address by value, so the same routine can run here or on a step's
      // thread without leaning on this loop's variables.
      const auto exchange = [result, url, timeout = c.timeoutSeconds] {
        Text address(url);
        result->body = TimedRequest(address, {.timeoutSeconds = timeout,
                                              .responseHeaders = &result->headers,
                                              .outcome = &result->outcome});
        // Set last, so that whoever sees it true can read the body, outcome and headers.
        result->done = true;
      };
      const auto start = Clock::now();
      if (onStep) {
        StartThread(exchange);
        while (!result->done && Clock::now() - start < testing::Scaled(std::chrono::seconds(10)))
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(result->done);
      } else {
        exchange();
      }
      const auto took = Clock::now() - start;
      EXPECT_EQ(result->body, c.body);
      EXPECT_EQ(result->outcome.end, c.end);
      if (c.end == ExchangeEnd::timedOut) {
        EXPECT_EQ(result->headers, "before");  // written only after a completed exchange
        EXPECT_GE(took, std::chrono::seconds(c.timeoutSeconds));
      } else {
        EXPECT_NE(FindText(result->headers, "HTTP/1.1 200"), 0);
      }
      EXPECT_LT(took, testing::Scaled(c.longest));
      // Also makes each row start with no worker left over from the row before.
      EXPECT_TRUE(WorkersEndWithin(std::chrono::milliseconds(500)));
    }
}

TEST_F(TimedRequestTest, ZeroTimeoutAlwaysTimesOut) {
  EXPECT_EQ(Fetch("/page", {.timeoutSeconds = 0}), ToBytes(TimeoutMessage()));
  EXPECT_TRUE(WorkersEndWithin(std::chrono::milliseconds(1000)));
}

TEST_F(TimedRequestTest, TimeoutMessageBytes) {
  // The four characters take two bytes each in GBK, hence 8.
  EXPECT_EQ(TextLeft(TimeoutMessage(), 8), GbkLiteral("超时返回"));
  EXPECT_GT(FindText(TimeoutMessage(), GbkLiteral("＂超时返回＂")), 0);
}

TEST_F(TimedRequestTest, BlankAndSchemelessAddresses) {
  Text blank = "   ";
  EXPECT_TRUE(TimedRequest(blank).empty());
  // A blank address is left as it was and causes no request.
  EXPECT_EQ(blank, "   ");
  EXPECT_TRUE(server.Requests().empty());

  Text bare("127.0.0.1:" + std::to_string(server.Port()) + "/page");
  EXPECT_EQ(TimedRequest(bare), Bytes(std::string_view("page:GET:")));
  // The scheme that was added is written back to the caller's variable.
  EXPECT_EQ(bare, Text("http://127.0.0.1:" + std::to_string(server.Port()) + "/page"));
}

TEST_F(TimedRequestTest, HttpsInQueryStaysPlainHttp) {
  EXPECT_EQ(Fetch("/page?next=https://elsewhere/"), Bytes(std::string_view("page:GET:")));
  EXPECT_EQ(LastRequest().target, "/page?next=https://elsewhere/");
}

TEST_F(TimedRequestTest, UnsafeBytesArePercentEncoded) {
  Fetch("/a b\xB0?q=\x01");
  // The space, the high byte and the control byte are encoded, while the slash, question mark and
  // equals sign keep their meaning.
  EXPECT_EQ(LastRequest().target, "/a%20b%B0?q=%01");
}

TEST(TransferUrl, NoRawUnsafeByteInHostOrPath) {
  // Found by fuzzing: a typed address whose host holds bytes 0x80-0xFF.
  HttpTransfer transfer;
  // UrlHost stops at the first slash, so ":8080" is not part of the host and the port comes from
  // the field below.
  transfer.host = UrlHost(Text("ht\x8C\x8F\xC5\xC9/Host:8080/a/b"));
  transfer.port = 80;
  transfer.path = Text("/a b\r\nX: y");
  EXPECT_EQ(TransferUrl(transfer), "http://ht%8C%8F%C5%C9:80/a%20b%0D%0AX:%20y");
}

TEST_F(TimedRequestTest, HostWithUnsafeBytesGivesEmptyBodyAndSendsNothing) {
  // The literal is split because a hex escape takes in every hex digit that follows: joined, the 7
  // would become part of the escape.
  Text address(
      "http://12\x8C"
      "7.0.0.1:" +
      std::to_string(server.Port()) + "/page");
  EXPECT_TRUE(TimedRequest(address, {.timeoutSeconds = 5}).empty());
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(TimedRequestTest, LargeHeadersComeBackWhole) {
  Text headers;
  Text cookies;
  Fetch("/big-headers", {.responseHeaders = &headers, .responseCookies = &cookies});
  // A lower bound of 100000, below the 108000 or more bytes that the filler lines make.
  EXPECT_GT(headers.length(), 2000 * 50);
  EXPECT_EQ(cookies, "late=1;");
}

TEST_F(TimedRequestTest, BodyCutShortReturnsWhatArrived) {
  // The part that arrived is returned as it is, without a time-out message or an empty body.
  EXPECT_EQ(Fetch("/half-body"), Bytes(std::string(500, 'x')));
}

TEST_F(TimedRequestTest, ConnectionRefusedGivesEmptyBody) {
  Text address("http://127.0.0.1:1/");
  Text headers = "before";
  EXPECT_TRUE(TimedRequest(address, {.timeoutSeconds = 5, .responseHeaders = &headers}).empty());
  // Unlike after a time-out, the variable is written here: a refused connection is a finished
  // exchange without headers.
  EXPECT_EQ(headers, "");
}

TEST_F(TimedRequestTest, ConversionOfBody) {
  // Conversion 1 turns UTF-8 into GBK; the default returns the bytes untouched.
  EXPECT_EQ(Fetch("/utf8", {.conversion = 1}), ToBytes(GbkLiteral("中文")));
  EXPECT_EQ(Fetch("/utf8"), Bytes(std::string_view("\xE4\xB8\xAD\xE6\x96\x87")));
}

TEST_F(TimedRequestTest, StoppedCallerReturnsAtOnce) {
  // A filled start value, so an empty body at the end proves that the stopped call returned and
  // assigned its result.
  Bytes body = ToBytes(Text("unset"));
  std::atomic<bool> done{false};
  const std::string url = server.Url("/stall");
  const ThreadHandle step = StartThread([&] {
    Text address(url);
    body = TimedRequest(address);
    done = true;
  });
  // Gives the step time to send its request and begin waiting, so that the stop meets a call in
  // progress.
  std::this_thread::sleep_for(testing::Scaled(std::chrono::milliseconds(200)));
  const auto start = Clock::now();
  StopThread(step);
  while (!done && Clock::now() - start < testing::Scaled(std::chrono::seconds(5)))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(done);
  EXPECT_LT(Clock::now() - start, testing::Scaled(std::chrono::milliseconds(500)));
  EXPECT_TRUE(body.empty());
  EXPECT_TRUE(WorkersEndWithin(std::chrono::milliseconds(500)));
}

}  // namespace
}  // namespace tessaly
