#include "web/post_json.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "tests/support/keep_alive_server.h"
#include "tests/support/loopback_server.h"
#include "tests/support/time_scale.h"
#include "web/cookie_store.h"
#include "web/thread.h"
#include "web/timed_request.h"

namespace tessaly {
namespace {

using testing::Connection;
using testing::KeepAliveServer;
using testing::LoopbackServer;
using testing::RecordedRequest;
using Clock = std::chrono::steady_clock;

// Both texts are compared whole, so the body has to pass unchanged in each direction.
constexpr const char* kCall = R"({"jsonrpc":"2.0","id":"t","method":"m","params":[]})";
constexpr const char* kResult = R"({"jsonrpc":"2.0","id":"t","result":"ok"})";

// Runs `call` on a step's own thread and waits for it, bounded.
template <typename Call>
JsonAnswer OnStep(Call call) {
  // Owned jointly with the started thread: if the wait below gives up, a late answer is still
  // written to live memory and not to a finished stack frame.
  struct Shared {
    JsonAnswer answer;
    std::atomic<bool> done{false};
  };
  const auto shared = std::make_shared<Shared>();
  StartThread([shared, call] {
    // The answer must be written before the flag. Because done is atomic, a waiter that reads true
    // also sees the complete answer.
    shared->answer = call();
    shared->done = true;
  });
  const auto start = Clock::now();
  while (!shared->done && Clock::now() - start < testing::Scaled(std::chrono::seconds(10)))
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_TRUE(shared->done);
  // Without done the thread may still be writing the answer, so an empty one is returned instead
  // of reading it.
  return shared->done ? shared->answer : JsonAnswer{};
}

// A call carries its JSON and the lines JSON-RPC needs, and nothing of a
// browser's page request: no agent, no image Accept, no language, no Referer,
// and none of the store's cookies even for the host that set them.
TEST(PostJson, SendsOnlyTheLinesJsonRpcNeeds) {
  LoopbackServer server([](const RecordedRequest& request, Connection& c) {
    if (request.target == "/set-cookie")
      c.Respond(200, "set", "Set-Cookie: PHPSESSID=s1; path=/\r\n");
    else
      c.Respond(200, kResult, "Set-Cookie: rpc=kept; path=/\r\n");
  });
  ClearCookieStore();
  Text page(server.Url("/set-cookie"));
  TimedRequest(page);

  const JsonAnswer answer = PostJson(server.Url("/jsonrpc"), kCall, 5);
  EXPECT_EQ(answer.outcome.end, ExchangeEnd::answered);
  EXPECT_EQ(answer.outcome.status, 200);
  EXPECT_EQ(answer.body, kResult);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  const RecordedRequest& rpc = requests[1];
  EXPECT_EQ(rpc.method, "POST");
  EXPECT_EQ(rpc.target, "/jsonrpc");
  EXPECT_EQ(rpc.body, kCall);
  EXPECT_EQ(rpc.Header("Content-Type"), "application/json");
  EXPECT_EQ(rpc.Header("Accept"), "application/json");
  for (const char* absent : {"User-Agent", "Accept-Language", "Referer", "Cookie", "Expect"})
    EXPECT_FALSE(rpc.HasHeader(absent)) << absent << ": " << rpc.Header(absent);
  // Host, the two lines and the length, and nothing else.
  EXPECT_EQ(rpc.headerLines.size(), 4u);
  // Nor is a cookie of its answer kept, though it shares the store's handle.
  for (const StoredCookie& cookie : StoredCookies()) EXPECT_NE(cookie.name, Text("rpc"));
  ClearCookieStore();
}

TEST(PostJson, OutcomesOfPeersThatDoNotAnswerAsAsked) {
  // For /huge only one body byte follows an announced length of 40000000, so the limit has to act
  // on the announced length, not on the bytes received.
  LoopbackServer server([](const RecordedRequest& request, Connection& c) {
    if (request.target == "/moved")
      c.Respond(307, "", "Location: /followed\r\n");
    else if (request.target == "/huge")
      c.Send("HTTP/1.1 200 OK\r\nContent-Length: 40000000\r\n\r\n{");
    else if (request.target == "/error")
      c.Respond(400, R"({"error":{"code":1,"message":"no"}})");
    else
      c.Respond(200, kResult);
  });
  struct Case {
    const char* name;
    std::string address;
    ExchangeEnd end;
    // Stays 0 when the exchange ended before any HTTP status came back.
    int status;
    std::string body;
  };
  const Case cases[] = {
      {"redirect not followed", server.Url("/moved"), ExchangeEnd::answered, 307, ""},
      {"error status keeps its body", server.Url("/error"), ExchangeEnd::httpError, 400,
       R"({"error":{"code":1,"message":"no"}})"},
      {"body over the limit", server.Url("/huge"), ExchangeEnd::tooLarge, 200, ""},
      {"no scheme gets http", server.Url("/jsonrpc").substr(7), ExchangeEnd::answered, 200,
       kResult},
      {"blank address", "  ", ExchangeEnd::blankAddress, 0, ""},
      {"nobody listening", "http://127.0.0.1:1/jsonrpc", ExchangeEnd::couldNotConnect, 0, ""},
  };
  for (const Case& c : cases) {
    const JsonAnswer answer = PostJson(c.address, kCall, 5);
    EXPECT_EQ(answer.outcome.end, c.end) << c.name;
    EXPECT_EQ(answer.outcome.status, c.status) << c.name;
    EXPECT_EQ(answer.body, c.body) << c.name;
  }
  // The 307 in the outcome does not show that the target was left alone; the server's own record
  // does.
  for (const RecordedRequest& request : server.Requests()) EXPECT_NE(request.target, "/followed");
}

// Calls to one peer go over one connection, from a step's own thread as from
// any other: the process's connection cache keeps it between them.
TEST(PostJson, CallsToOnePeerReuseOneConnection) {
  for (const bool onStep : {false, true}) {
    SCOPED_TRACE(onStep ? "step thread" : "waiting caller");
    KeepAliveServer server(kResult);
    for (int call = 0; call < 3; ++call) {
      const auto post = [&] { return PostJson(server.Url("/jsonrpc"), kCall, 5); };
      const JsonAnswer answer = onStep ? OnStep(post) : post();
      EXPECT_EQ(answer.outcome.end, ExchangeEnd::answered);
      EXPECT_EQ(answer.body, kResult);
    }
    EXPECT_EQ(server.Requests().size(), 3u);
    EXPECT_EQ(server.Connections(), 1);
  }
}

// A connection whose call was abandoned is not used again: the next call's
// answer cannot be the late answer of the one before.
TEST(PostJson, ConnectionOfATimedOutCallIsNotReused) {
  KeepAliveServer server(kResult);
  server.SetSilent(true);
  EXPECT_EQ(PostJson(server.Url("/jsonrpc"), kCall, 1).outcome.end, ExchangeEnd::timedOut);
  server.SetSilent(false);
  const JsonAnswer answer = PostJson(server.Url("/jsonrpc"), kCall, 5);
  EXPECT_EQ(answer.outcome.end, ExchangeEnd::answered);
  EXPECT_EQ(server.Connections(), 2);
}

TEST(PostJson, SilentPeerTimesOutOnEveryThread) {
  for (const bool onStep : {false, true}) {
    SCOPED_TRACE(onStep ? "step thread" : "waiting caller");
    KeepAliveServer server(kResult);
    server.SetSilent(true);
    const auto post = [&] { return PostJson(server.Url("/jsonrpc"), kCall, 1); };
    const auto start = Clock::now();
    const JsonAnswer answer = onStep ? OnStep(post) : post();
    const auto took = Clock::now() - start;
    EXPECT_EQ(answer.outcome.end, ExchangeEnd::timedOut);
    EXPECT_TRUE(answer.body.empty());
    // The peer never answers: a time-out is the only way the call can have
    // ended, and not before its second.
    EXPECT_GE(took, std::chrono::milliseconds(1000));
  }
}

TEST(PostJson, StopEndsAWaitingCallAtOnce) {
  KeepAliveServer server(kResult);
  server.SetSilent(true);
  struct Shared {
    JsonAnswer answer;
    std::atomic<bool> done{false};
  };
  const auto shared = std::make_shared<Shared>();
  const std::string url = server.Url("/jsonrpc");
  const ThreadHandle step = StartThread([shared, url] {
    shared->answer = PostJson(url, kCall, 60);
    shared->done = true;
  });
  ASSERT_NE(step, nullptr);
  // The call is waiting once the server has its request.
  const auto asked = Clock::now();
  while (server.Requests().empty() &&
         Clock::now() - asked < testing::Scaled(std::chrono::seconds(5)))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(server.Requests().size(), 1u);
  const auto start = Clock::now();
  StopThread(step);
  while (!shared->done && Clock::now() - start < testing::Scaled(std::chrono::seconds(5)))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Within the bound, far short of the call's own 60 s, and ended as stopped,
  // not timed out: the stop ended it.
  ASSERT_TRUE(shared->done);
  EXPECT_EQ(shared->answer.outcome.end, ExchangeEnd::stopped);
  EXPECT_TRUE(shared->answer.body.empty());
}

}  // namespace
}  // namespace tessaly
