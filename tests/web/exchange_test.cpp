// How exchanges end, what they refuse to receive, how they follow redirects,
// and what is left of them once TimedRequest returns.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <string>
#include <thread>

#include "tests/support/loopback_server.h"
#include "tests/support/time_scale.h"
#include "text/text_ops.h"
#include "web/cookie_store.h"
#include "web/curl_api.h"
#include "web/request_worker.h"
#include "web/thread.h"
#include "web/timed_request.h"

namespace tessaly {
namespace {

using testing::Connection;
using testing::LoopbackServer;
using testing::RecordedRequest;
using Clock = std::chrono::steady_clock;

// A gzip member whose deflate data repeats one zero byte: every 13 bits of it
// become 258 bytes, so `size` bytes of it inflate to about 160 times as many.
std::string GzipBomb(std::size_t size) {
  // The length is given because the literal contains zero bytes, at the first of which a plain C
  // string would end.
  std::string out("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\xFF", 10);
  unsigned bits = 0;
  int count = 0;
  const auto put = [&](unsigned bit) {
    // Bits fill each byte from its lowest position up. The three header bits 1, 1, 0 followed by
    // the first five bits of 0x30 (0, 0, 1, 1, 0) give 1 + 2 + 32 + 64, so the first byte of the
    // data is 0x63.
    bits |= bit << count;
    if (++count == 8) {
      out += static_cast<char>(bits);
      bits = 0;
      count = 0;
    }
  };
  // Huffman codes go most significant bit first, header fields least first.
  const auto code = [&](unsigned value, int length) {
    for (int i = length - 1; i >= 0; --i) put((value >> i) & 1);
  };
  put(1);  // last block
  put(1);  // fixed Huffman codes (type 01, low bit first)
  put(0);
  // The repeats below copy from earlier output, so one real byte has to come first.
  code(0x30, 8);  // literal 0
  // Only whole bytes count towards the size, and the end code, padding and trailer come on top, so
  // the result is a few bytes longer than asked. For 1 MiB it would inflate to about 166 million
  // bytes.
  while (out.size() < size) {
    code(0xC5, 8);  // length 258
    code(0, 5);     // distance 1
  }
  code(0, 7);  // end of block
  // The bits left over go out as a last byte whose upper positions are zero; without it the
  // end-of-block code could be cut off.
  if (count > 0) out += static_cast<char>(bits);
  out.append(8, '\0');  // CRC and length: never checked, the body is never inflated
  return out;
}

// Frames a body for chunked transfer, with sizes in hexadecimal: "plain chunks" becomes
// "c\r\nplain chunks\r\n0\r\n\r\n". An empty body gives the closing zero chunk alone.
std::string Chunked(const std::string& body) {
  std::string out;
  for (std::size_t at = 0; at < body.size(); at += 65536) {
    const std::string piece = body.substr(at, 65536);
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    out += size + piece + "\r\n";
  }
  return out + "0\r\n\r\n";
}

// Built on first use and then shared by the server's answers and the expected bodies, so both
// compare the very same bytes.
const std::string& Bomb() {
  static const std::string bomb = GzipBomb(1 << 20);
  return bomb;
}

// The target alone picks the behaviour, and no state is kept between requests, so the same
// function can serve every fixture here.
void Answer(const RecordedRequest& request, Connection& connection) {
  const std::string& target = request.target;
  if (target == "/missing") {
    connection.Respond(404, "not here");
  } else if (target == "/half-body") {
    // Promises 1000 bytes and delivers 500. The client must report the break and still hand over
    // what arrived.
    connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(500, 'x'));
  } else if (target == "/nothing") {
    // closes without a word
  } else if (target == "/stall") {
    connection.Stall(std::chrono::seconds(20));
  } else if (target == "/watch") {
    // Holds the exchange open until the client hangs up, for the test that abandons requests.
    connection.WaitForPeerClose(std::chrono::seconds(20));
  } else if (target == "/redirect") {
    connection.Respond(302, "moved", "Location: /page\r\n");
  } else if (target == "/endless") {
    connection.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
    // 1024 blocks of 64 KiB make 64 MiB. There is no Content-Length, so the client can notice the
    // excess only by counting what arrives.
    const std::string block(1 << 16, 'e');
    // Bounded: twice the limit, or until the client hangs up.
    for (int i = 0; i < 1024 && connection.Send(block); ++i) {
    }
  } else if (target == "/announced-huge") {
    // Only three bytes follow the announcement and then the line goes quiet, so a quick refusal
    // can come only from the announced length.
    connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 40000000\r\n\r\nabc");
    connection.Stall(std::chrono::seconds(20));
  } else if (target == "/gzip-transfer") {
    // Neither a length nor chunks mark the end of this body; closing the connection does, as the
    // header says.
    connection.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\nConnection: close\r\n\r\n" +
                    Bomb());
  } else if (target == "/gzip-chunked") {
    connection.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n" +
                    Chunked(Bomb()));
  } else if (target == "/gzip-content") {
    connection.Respond(200, Bomb(), "Content-Encoding: gzip\r\n");
  } else if (target == "/chunked") {
    connection.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
                    Chunked("plain chunks"));
  } else if (target.rfind("/moved-", 0) == 0) {
    // "/moved-" has seven characters, so "/moved-307" yields 307.
    const int status = std::stoi(target.substr(7));
    connection.Respond(status, "moved", "Location: /landed\r\n");
  } else if (target == "/landed") {
    // Echoes method and body, which lets a test read from the response what the client sent after
    // the redirect.
    connection.Respond(200, "landed:" + request.method + ":" + request.body);
  } else {
    connection.Respond(200, "page:" + request.method + ":" + request.body);
  }
}

// Comparing names instead of enum values makes a failure readable. With no default label, a
// compiler that checks enum switches can point out a value added later.
const char* EndName(ExchangeEnd end) {
  switch (end) {
    case ExchangeEnd::answered:
      return "answered";
    case ExchangeEnd::httpError:
      return "httpError";
    case ExchangeEnd::timedOut:
      return "timedOut";
    case ExchangeEnd::couldNotConnect:
      return "couldNotConnect";
    case ExchangeEnd::cutOff:
      return "cutOff";
    case ExchangeEnd::tooLarge:
      return "tooLarge";
    case ExchangeEnd::stopped:
      return "stopped";
    case ExchangeEnd::noLibrary:
      return "noLibrary";
    case ExchangeEnd::blankAddress:
      return "blankAddress";
    case ExchangeEnd::certificateRejected:
      return "certificateRejected";
    case ExchangeEnd::failed:
      return "failed";
  }
  return "?";
}

class ExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearCookieStore(); }
  // Runs even when an ASSERT leaves a test early, so a replaced libcurl table never carries over
  // into the next test.
  void TearDown() override { RestoreCurl(); }

  // Text starting with a slash is a path on this server. Anything else counts as an address of its
  // own and only gets its PORT filled in, so the blank address reaches TimedRequest as three
  // blanks.
  std::string Address(const std::string& pathOrAddress) const {
    if (pathOrAddress.rfind("/", 0) == 0) return server.Url(pathOrAddress);
    std::string address = pathOrAddress;
    const std::size_t port = address.find("PORT");
    if (port != std::string::npos) address.replace(port, 4, std::to_string(server.Port()));
    return address;
  }
  Bytes Fetch(const std::string& pathOrAddress, ExchangeOutcome& outcome,
              TimedRequestOptions options = {}) {
    Text address(Address(pathOrAddress));
    options.outcome = &outcome;
    // A time-out given by the caller stays; the others get 10 seconds, so a hanging exchange can't
    // block the run for long.
    if (!options.timeoutSeconds) options.timeoutSeconds = 10;
    return TimedRequest(address, options);
  }

  LoopbackServer server{Answer};
};

struct OutcomeCase {
  const char* name;
  std::string address;  // a path on the server, or an address where PORT is the server's port
  TimedRequestOptions options;
  ExchangeEnd end;
  int status;
  std::string body;
};

void PrintTo(const OutcomeCase& row, std::ostream* out) { *out << row.name; }

class ExchangeOutcomeTest : public ExchangeTest,
                            public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(ExchangeOutcomeTest, SaysHowTheExchangeEnded) {
  const OutcomeCase& row = GetParam();
  // Status -1 occurs in no row, so a call that never fills in the outcome fails even where
  // "answered" is expected.
  ExchangeOutcome outcome{ExchangeEnd::answered, -1};
  const Bytes body = Fetch(row.address, outcome, row.options);
  EXPECT_STREQ(EndName(outcome.end), EndName(row.end));
  EXPECT_EQ(outcome.status, row.status);
  EXPECT_EQ(body.str(), row.body);  // the body stays what it always was
}

// Status and end are separate: a body cut short keeps its 200, while a connection closed before
// any answer has 0. An error status still returns its body, and a time-out returns the time-out
// message as the body. The host in unsafeHost is written as two literals because the 7 would
// otherwise be read as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Ends, ExchangeOutcomeTest,
    ::testing::Values(
        OutcomeCase{"page", "/page", {}, ExchangeEnd::answered, 200, "page:GET:"},
        OutcomeCase{"redirectNotFollowed",
                    "/redirect",
                    {.followRedirects = false},
                    ExchangeEnd::answered,
                    302,
                    "moved"},
        OutcomeCase{"errorStatus", "/missing", {}, ExchangeEnd::httpError, 404, "not here"},
        OutcomeCase{
            "bodyCutShort", "/half-body", {}, ExchangeEnd::cutOff, 200, std::string(500, 'x')},
        OutcomeCase{"closedWithoutAnswer", "/nothing", {}, ExchangeEnd::cutOff, 0, ""},
        OutcomeCase{"refused", "http://127.0.0.1:1/", {}, ExchangeEnd::couldNotConnect, 0, ""},
        OutcomeCase{"unsafeHost",
                    "http://12\x8C"
                    "7.0.0.1:PORT/",
                    {},
                    ExchangeEnd::failed,
                    0,
                    ""},
        OutcomeCase{"timedOut",
                    "/stall",
                    {.timeoutSeconds = 1},
                    ExchangeEnd::timedOut,
                    0,
                    ToBytes(TimeoutMessage()).str()},
        OutcomeCase{"blankAddress", "   ", {}, ExchangeEnd::blankAddress, 0, ""}),
    [](const auto& info) { return info.param.name; });

TEST_F(ExchangeTest, StoppedCallerSaysStopped) {
  ExchangeOutcome outcome;
  std::atomic<bool> done{false};
  const std::string url = server.Url("/stall");
  // The request runs on a thread from StartThread because StopThread needs that handle to stop it.
  const ThreadHandle step = StartThread([&] {
    Text address(url);
    TimedRequest(address, {.outcome = &outcome});
    done = true;
  });
  // Gives the request time to get under way, so the stop meets an exchange that is waiting for its
  // answer.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  StopThread(step);
  const auto start = Clock::now();
  while (!done && Clock::now() - start < testing::Scaled(std::chrono::seconds(5)))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The outcome may be read only once done is seen: it is written by the other thread before done
  // is set.
  ASSERT_TRUE(done);
  EXPECT_STREQ(EndName(outcome.end), "stopped");
}

TEST_F(ExchangeTest, MissingLibraryIsReportedAndNothingIsSent) {
  // A null table stands for a machine on which libcurl couldn't be loaded.
  ReplaceCurlForTesting(nullptr);
  ExchangeOutcome outcome;
  const Bytes body = Fetch("/page", outcome, {.method = 1, .body = Bytes(std::string_view("a=1"))});
  EXPECT_STREQ(EndName(outcome.end), "noLibrary");
  EXPECT_TRUE(body.empty());
  Fetch("/page", outcome, {.cookies = "k=v"});
  EXPECT_STREQ(EndName(outcome.end), "noLibrary");
  // The store's own functions do without it too.
  ClearCookieStore();
  EXPECT_TRUE(CookiesFor(Text(server.Url("/"))).empty());
  RestoreCurl();
  // The server's own record shows that nothing went out by some other way.
  EXPECT_TRUE(server.Requests().empty());
}

// libcurl's table with one option refused, as an older libcurl loaded at run
// time refuses an option it does not know.
CURLoption refusedOption = CURLOPT_PROTOCOLS_STR;

CURLcode SetoptRefusingOne(CURL* easy, CURLoption option, ...) {
  if (option == refusedOption) return CURLE_UNKNOWN_OPTION;
  // Variable arguments can't be handed on as they are; each must be taken out with its real type.
  // The number of an option tells the type, as libcurl numbers them in ascending ranges: longs
  // below 10000, pointers from 10000, functions from 20000, curl_off_t from 30000. CURLOPT_URL,
  // 10002, is thus read as a pointer. LoadedCurl() has to give the real table even while a
  // replacement is installed, or this function would call itself.
  va_list arguments;
  va_start(arguments, option);
  CURLcode result;
  // Passed on by the option's argument type, as libcurl itself reads it.
  if (option < CURLOPTTYPE_OBJECTPOINT)
    result = LoadedCurl()->easy_setopt(easy, option, va_arg(arguments, long));
  else if (option < CURLOPTTYPE_FUNCTIONPOINT)
    result = LoadedCurl()->easy_setopt(easy, option, va_arg(arguments, void*));
  else if (option < CURLOPTTYPE_OFF_T)
    result = LoadedCurl()->easy_setopt(easy, option, va_arg(arguments, void (*)()));
  else
    result = LoadedCurl()->easy_setopt(easy, option, va_arg(arguments, curl_off_t));
  va_end(arguments);
  return result;
}

TEST_F(ExchangeTest, RequestIsNotSentWhenAnOptionDoesNotTake) {
  for (const CURLoption option : {CURLOPT_PROTOCOLS_STR, CURLOPT_REDIR_PROTOCOLS_STR,
                                  CURLOPT_MAXFILESIZE_LARGE, CURLOPT_HEADERDATA}) {
    refusedOption = option;
    // Works on a copy, so the loaded table stays as it is. The copy lives only for this round,
    // which is why RestoreCurl comes before the end of the loop body.
    CurlApi refusing = *LoadedCurl();
    refusing.easy_setopt = SetoptRefusingOne;
    ReplaceCurlForTesting(&refusing);
    ExchangeOutcome outcome;
    // The option number is added to the message because the loop would otherwise not show which
    // refusal failed.
    EXPECT_TRUE(Fetch("/page", outcome).empty()) << option;
    EXPECT_STREQ(EndName(outcome.end), "failed") << option;
    RestoreCurl();
  }
  EXPECT_TRUE(server.Requests().empty());
  // The same table with nothing refused does send.
  refusedOption = CURLOPT_LASTENTRY;
  // A control run: if the forwarding function itself were broken, every request above would fail
  // for that reason and the refusals would prove nothing.
  CurlApi forwarding = *LoadedCurl();
  forwarding.easy_setopt = SetoptRefusingOne;
  ReplaceCurlForTesting(&forwarding);
  ExchangeOutcome outcome;
  EXPECT_EQ(Fetch("/page", outcome).str(), "page:GET:");
  RestoreCurl();
}

struct BodyCase {
  const char* name;
  const char* path;
  ExchangeEnd end;
  std::string body;
};

void PrintTo(const BodyCase& row, std::ostream* out) { *out << row.name; }

class ResponseBodyTest : public ExchangeTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(ResponseBodyTest, BoundedAndNeverDecoded) {
  const BodyCase& row = GetParam();
  ExchangeOutcome outcome;
  const auto start = Clock::now();
  // The time-out is twice the time allowed below, so on an unscaled build an exchange that ends
  // only by timing out also fails the time check.
  const Bytes body = Fetch(row.path, outcome, {.timeoutSeconds = 20});
  EXPECT_STREQ(EndName(outcome.end), EndName(row.end));
  EXPECT_EQ(body.length(), static_cast<int>(row.body.size()));
  // Compared inside EXPECT_TRUE so that a mismatch doesn't print two bodies of a megabyte each.
  EXPECT_TRUE(body.str() == row.body);
  EXPECT_LT(Clock::now() - start, testing::Scaled(std::chrono::seconds(10)));
}

// A body over the limit is dropped whole, so those rows expect nothing back. The compressed one is
// small as sent but would be far over the limit once inflated; getting exactly the sent bytes
// shows that no decoding took place on the way.
INSTANTIATE_TEST_SUITE_P(
    Bodies, ResponseBodyTest,
    ::testing::Values(
        BodyCase{"endless", "/endless", ExchangeEnd::tooLarge, ""},
        BodyCase{"announcedOverLimit", "/announced-huge", ExchangeEnd::tooLarge, ""},
        // Compressed bodies come back as they were sent: nothing asked for gzip.
        BodyCase{"gzipTransferEncoding", "/gzip-transfer", ExchangeEnd::answered, Bomb()},
        BodyCase{"gzipThenChunked", "/gzip-chunked", ExchangeEnd::answered, Bomb()},
        BodyCase{"gzipContentEncoding", "/gzip-content", ExchangeEnd::answered, Bomb()},
        BodyCase{"chunkedFramingRemoved", "/chunked", ExchangeEnd::answered, "plain chunks"}),
    [](const auto& info) { return info.param.name; });

struct RedirectCase {
  int status;
  bool keepsBody;  // 307 and 308 repeat the POST whole
};

void PrintTo(const RedirectCase& row, std::ostream* out) { *out << row.status; }

class PostRedirectTest : public ExchangeTest, public ::testing::WithParamInterface<RedirectCase> {};

TEST_P(PostRedirectTest, BodyLinesGoWithTheBody) {
  const RedirectCase& row = GetParam();
  ExchangeOutcome outcome;
  const Bytes body =
      Fetch("/moved-" + std::to_string(row.status), outcome,
            {.method = 1, .body = Bytes(std::string_view("a=1")), .timeoutSeconds = 3});
  const auto requests = server.Requests();
  // Both entries are indexed below, so the test must stop here if a hop is missing.
  ASSERT_EQ(requests.size(), 2u);
  // The first hop is the POST as always.
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(requests[0].Header("Content-Length"), "3");
  EXPECT_EQ(requests[0].body, "a=1");
  const RecordedRequest& landed = requests[1];
  EXPECT_EQ(landed.target, "/landed");
  // A repeated POST needs both header lines again to describe its body.
  if (row.keepsBody) {
    EXPECT_EQ(body.str(), "landed:POST:a=1");
    EXPECT_EQ(landed.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(landed.Header("Content-Length"), "3");
  } else {
    // After 301, 302 and 303 the request becomes a GET without a body. Lines carried over from the
    // first hop would announce three bytes that never come.
    EXPECT_EQ(body.str(), "landed:GET:");
    EXPECT_FALSE(landed.HasHeader("Content-Type"));
    EXPECT_FALSE(landed.HasHeader("Content-Length"));
  }
  EXPECT_STREQ(EndName(outcome.end), "answered");
}

// The status serves as the test's name, since the rows have no other.
INSTANTIATE_TEST_SUITE_P(Statuses, PostRedirectTest,
                         ::testing::Values(RedirectCase{301, false}, RedirectCase{302, false},
                                           RedirectCase{303, false}, RedirectCase{307, true},
                                           RedirectCase{308, true}),
                         [](const auto& info) { return std::to_string(info.param.status); });

struct SchemeCase {
  const char* name;
  std::string typed;     // PORT stands for the server's port
  std::string expected;  // the caller's variable afterwards
  bool reachesServer;
};

void PrintTo(const SchemeCase& row, std::ostream* out) { *out << row.name; }

class SchemePrefixTest : public ExchangeTest, public ::testing::WithParamInterface<SchemeCase> {};

TEST_P(SchemePrefixTest, PrefixedOnlyWithoutAScheme) {
  const SchemeCase& row = GetParam();
  // The variable is checked after the call, because TimedRequest writes the address it really used
  // back into it.
  Text address(Address(row.typed));
  ExchangeOutcome outcome;
  const Bytes body = TimedRequest(address, {.timeoutSeconds = 5, .outcome = &outcome});
  EXPECT_EQ(address.str(), Address(row.expected));
  if (row.reachesServer) {
    EXPECT_EQ(body.str(), "page:GET:");
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].target, "/page");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, SchemePrefixTest,
    ::testing::Values(
        SchemeCase{"capital", "HTTP://127.0.0.1:PORT/page", "HTTP://127.0.0.1:PORT/page", true},
        SchemeCase{"mixedCase", "hTtP://127.0.0.1:PORT/page", "hTtP://127.0.0.1:PORT/page", true},
        SchemeCase{"small", "http://127.0.0.1:PORT/page", "http://127.0.0.1:PORT/page", true},
        SchemeCase{"none", "127.0.0.1:PORT/page", "http://127.0.0.1:PORT/page", true},
        SchemeCase{"capitalSecure", "HTTPS://127.0.0.1:PORT/page", "HTTPS://127.0.0.1:PORT/page",
                   false}),
    [](const auto& info) { return info.param.name; });

// A request abandoned at its time-out, or because its step was stopped, has
// closed its connection by the time TimedRequest returns: on a step's own
// thread and on a worker that a plain thread waits for.
TEST_F(ExchangeTest, AbandonedExchangeHasEndedWhenTheCallReturns) {
  enum class Caller { timedOutStep, stoppedStep, timedOutPlainThread };
  for (const Caller caller :
       {Caller::timedOutStep, Caller::stoppedStep, Caller::timedOutPlainThread}) {
    SCOPED_TRACE(static_cast<int>(caller));
    std::atomic<bool> returned{false};
    // -1 means that the count was never taken, which differs from the 0 expected.
    std::atomic<int> workersAtReturn{-1};
    const std::string url = server.Url("/watch");
    const auto exchange = [&] {
      Text address(url);
      // The stopped step gets 20 seconds so that the stop, and not its own time-out, is what ends
      // the request.
      TimedRequest(address, {.timeoutSeconds = caller == Caller::stoppedStep ? 20 : 1});
      // Counted on the calling thread right after the call, before returned is set, so whoever
      // sees returned also sees this count. Counting later, in the test's thread, would give a
      // worker that lingers time to finish unnoticed.
      workersAtReturn = RunningRequestWorkers();
      returned = true;
    };
    std::thread plain;
    ThreadHandle step;
    if (caller == Caller::timedOutPlainThread)
      plain = std::thread(exchange);
    else
      step = StartThread(exchange);
    if (caller == Caller::stoppedStep) {
      // Lets the request reach the server first, which the count of requests at the end depends
      // on.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      StopThread(step);
    }
    const auto start = Clock::now();
    while (!returned && Clock::now() - start < testing::Scaled(std::chrono::seconds(5)))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Joined before the assertion, because leaving the test with a std::thread still joinable
    // would end the whole program.
    if (plain.joinable()) plain.join();
    ASSERT_TRUE(returned);
    EXPECT_EQ(workersAtReturn, 0);
  }
  // One request for each kind of caller: all three were abandoned after reaching the server, not
  // before being sent.
  EXPECT_EQ(server.Requests().size(), 3u);
}

}  // namespace
}  // namespace tessaly
