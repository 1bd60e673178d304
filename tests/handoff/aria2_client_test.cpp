/*
 * Drives the aria2 JSON-RPC client in two ways: against a real aria2 daemon, and against loopback
 * servers with canned answers that let the exact request and the handling of bad replies be
 * checked. The fixture tests that carry out a real handoff resolve a page on the demo service,
 * build a record from the resulting state, pass it to AddUri and then poll TellStatuses with the
 * gid that came back. The canned-answer tests look at the bytes the client sent, or at the failure
 * kind and the error text it returned. Polling deadlines and upper bounds on elapsed time go
 * through testing::Scaled, so a slow machine can be given more room. A recurring rule is that the
 * secret must not show up in returned text.
 */
#include "handoff/aria2_client.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "handoff/aria2_vocabulary.h"
#include "tests/handoff/demo_retrieval.h"
#include "tests/handoff/one_gid_call.h"
#include "tests/support/aria2_daemon.h"
#include "tests/support/file_contents.h"
#include "tests/support/keep_alive_server.h"
#include "tests/support/loopback_server.h"
#include "tests/support/time_scale.h"

namespace tessaly {
namespace {

using testing::CallOne;
using testing::FileContents;

using Clock = std::chrono::steady_clock;
using testing::Aria2Daemon;
namespace fs = std::filesystem;

// Polls until the download leaves the active states, for at most 30 s.
Aria2Status WaitUntilDone(const Aria2Client& client, const std::string& gid) {
  // Failures are recorded without stopping the caller, which still gets the last status read, or a
  // default one if no poll succeeded. Callers therefore check the state themselves.
  const auto deadline = Clock::now() + testing::Scaled(std::chrono::seconds(30));
  Aria2Status last;
  while (Clock::now() < deadline) {
    const auto answer = client.TellStatuses({{gid}});
    // One gid was asked for, so exactly one row must come back. The size check also keeps front()
    // below from being called on an empty vector.
    if (!answer.ok() || answer.value->size() != 1) {
      ADD_FAILURE() << answer.error;
      return last;
    }
    last = answer.value->front();
    // Any state other than active or waiting ends the wait, not just complete and error: a paused,
    // removed, missing or unreadable download returns at once too.
    if (last.state != Aria2State::active && last.state != Aria2State::waiting) return last;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ADD_FAILURE() << "still going after 30 s";
  return last;
}

// Joins the demo service and resolved page state inherited from DemoRetrieval to a live aria2
// daemon. gtest builds a new fixture object for each test, so each one starts its own daemon. As a
// member of the derived class, the daemon is destroyed before the inherited parts.
class Aria2HandoffTest : public testing::DemoRetrieval {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body, so the tests can rely on a daemon
  // that started.
  void SetUp() override {
    DemoRetrieval::SetUp();
    // Small pieces over several connections: the service's ranges are used too.
    ASSERT_TRUE(
        daemon.Start({"--split=3", "--min-split-size=1M", "--max-connection-per-server=3"}));
  }

  // With the default empty folder the tests expect files in the daemon's own directory; a folder
  // given here is where aria2 must save instead.
  Aria2Endpoint Endpoint(std::string downloadDir = {}) const {
    return {daemon.RpcUrl(), daemon.Secret(), std::move(downloadDir)};
  }

  Aria2Daemon daemon;
};

// The full path with nothing faked on the aria2 side: the saved name, the size and bytes, and the
// headers the service saw on the way.
TEST_F(Aria2HandoffTest, ResolvedFileArrivesWithItsNameAndBytes) {
  Resolve("1001");
  const auto record = BuildHandoffRecord(AddressBox::plain, state.Get(Field::plainAddress), pageUrl,
                                         CookiesFor("1001"));
  ASSERT_TRUE(record.has_value());
  const Aria2Client client(Endpoint());
  const auto added = client.AddUri(*record);
  // The value may be dereferenced only after ok() has held, so this must be a fatal assertion; the
  // same pattern guards the other tests.
  ASSERT_TRUE(added.ok()) << added.error;

  const Aria2Status done = WaitUntilDone(client, *added.value);
  ASSERT_EQ(done.state, Aria2State::complete) << done.errorMessage << "\n" << daemon.Log();
  EXPECT_EQ(done.gid, *added.value);
  EXPECT_EQ(done.totalLength, File("1001").size);
  EXPECT_EQ(done.completedLength, File("1001").size);
  EXPECT_EQ(done.fileName, "年度报告.pdf");
  const std::string saved = FileContents(daemon.Directory() / "年度报告.pdf");
  EXPECT_EQ(saved.size(), File("1001").size);
  // Compared inside EXPECT_TRUE so that a mismatch doesn't print both whole files; the size check
  // above already gives a readable hint.
  EXPECT_TRUE(saved == Content("1001"));

  // aria2 may open several connections for one file, so the session cookie, referer and user agent
  // have to be right on every request, not just the first.
  const auto seen = service.DownloadRequests();
  ASSERT_FALSE(seen.empty());
  for (const demo::DownloadRequest& request : seen) {
    // A plain request is answered with 200 and a byte-range request with 206; a split download can
    // produce either.
    EXPECT_TRUE(request.status == 200 || request.status == 206) << request.status;
    // Full equality, so an extra cookie sent along with the session would fail as well.
    EXPECT_EQ(request.cookie, "PHPSESSID=" + service.SolvedSession("1001"));
    EXPECT_EQ(request.referer, pageUrl.str());
    EXPECT_EQ(request.userAgent, record->userAgent);
  }
}

// Same path as above, but starting from the thunder address, and with a folder the test never
// creates itself. The expected name holds a space and non-ASCII characters, which must survive the
// trip.
TEST_F(Aria2HandoffTest, ThunderBoxIntoAChosenFolder) {
  Resolve("1003");
  const auto record = BuildHandoffRecord(AddressBox::thunder, state.Get(Field::thunderAddress),
                                         pageUrl, CookiesFor("1003"));
  ASSERT_TRUE(record.has_value());
  const fs::path chosen = daemon.Directory() / "chosen";
  const Aria2Client client(Endpoint(chosen.string()));
  const auto added = client.AddUri(*record);
  ASSERT_TRUE(added.ok()) << added.error;
  const Aria2Status done = WaitUntilDone(client, *added.value);
  ASSERT_EQ(done.state, Aria2State::complete) << done.errorMessage;
  EXPECT_TRUE(FileContents(chosen / "设计稿 v3.psd") == Content("1003"));
}

// The record is built with no cookies. It is still a valid record, so the refusal has to come from
// the service and reach the client through the download's status.
TEST_F(Aria2HandoffTest, WithoutTheCookieTheServiceRefuses) {
  Resolve("1002");
  const auto record =
      BuildHandoffRecord(AddressBox::plain, state.Get(Field::plainAddress), pageUrl, {});
  ASSERT_TRUE(record.has_value());
  const Aria2Client client(Endpoint());
  const auto added = client.AddUri(*record);
  // A successful AddUri only means that aria2 took the download on. The service's 403 comes later,
  // when aria2 fetches the address, and is seen by polling.
  ASSERT_TRUE(added.ok()) << added.error;
  const Aria2Status done = WaitUntilDone(client, *added.value);
  EXPECT_EQ(done.state, Aria2State::error);
  EXPECT_FALSE(done.errorMessage.empty());
  ASSERT_FALSE(service.DownloadRequests().empty());
  EXPECT_EQ(service.DownloadRequests().back().status, 403);
  // A file of this name is tolerated as long as it does not hold the real content.
  EXPECT_FALSE(fs::exists(daemon.Directory() / "holiday-photos.zip") &&
               FileContents(daemon.Directory() / "holiday-photos.zip") == Content("1002"));
}

TEST_F(Aria2HandoffTest, PauseUnpauseRemoveAndUnknownDownloads) {
  // Slows the service's transfer so that the download is still running when the pause call
  // arrives.
  service.SetPiecePause(std::chrono::milliseconds(100));
  Resolve("1001");
  const auto record = BuildHandoffRecord(AddressBox::plain, state.Get(Field::plainAddress), pageUrl,
                                         CookiesFor("1001"));
  const Aria2Client client(Endpoint());
  const auto added = client.AddUri(*record);
  ASSERT_TRUE(added.ok()) << added.error;
  const std::string gid = *added.value;

  // aria2 answers a pause with the gid before the download has necessarily stopped, which is why
  // the paused state is polled for below.
  EXPECT_EQ(CallOne(client, Aria2Method::pause, gid).value, gid);
  const auto deadline = Clock::now() + testing::Scaled(std::chrono::seconds(10));
  // From here on this local hides the fixture member of the same name, which the record above was
  // built from.
  Aria2State state = Aria2State::unknown;
  while (Clock::now() < deadline && state != Aria2State::paused) {
    // If an exchange fails, value_or supplies a vector with one default status, so front() stays
    // valid and the loop just tries again until the deadline.
    state = client.TellStatuses({{gid}}).value.value_or(std::vector<Aria2Status>(1)).front().state;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(state, Aria2State::paused);
  EXPECT_EQ(CallOne(client, Aria2Method::unpause, gid).value, gid);

  // One exchange for several downloads, an unknown one among them.
  const std::string unknown = "00000000000000ff";
  // The unknown gid is sixteen hex digits, so it is well formed and really reaches aria2, unlike
  // the malformed one at the end of this test. Answers must come back in the order of the asks.
  const auto both = client.TellStatuses({{gid}, {unknown}});
  ASSERT_TRUE(both.ok()) << both.error;
  ASSERT_EQ(both.value->size(), 2u);
  EXPECT_EQ((*both.value)[0].gid, gid);
  EXPECT_EQ((*both.value)[1].gid, unknown);
  // An unknown gid is a state of its own row: the exchange as a whole succeeds and the row for the
  // known download is unaffected.
  EXPECT_EQ((*both.value)[1].state, Aria2State::missing);
  EXPECT_NE((*both.value)[1].errorMessage.find(unknown), std::string::npos);

  // Removing stops the download, but aria2 keeps its result, so the status reads removed. Only
  // removeDownloadResult in the batch below erases that, after which the same gid reads missing.
  // The order of these steps matters.
  EXPECT_EQ(CallOne(client, Aria2Method::remove, gid).value, gid);
  const auto removed = client.TellStatuses({{gid}});
  ASSERT_TRUE(removed.ok()) << removed.error;
  EXPECT_EQ(removed.value->front().state, Aria2State::removed);

  // One exchange for calls on several downloads, each answered on its own.
  const auto batch = client.Batch({{Aria2Method::removeDownloadResult, gid},
                                   {Aria2Method::pause, unknown},
                                   {Aria2Method::removeDownloadResult, unknown}});
  ASSERT_TRUE(batch.ok()) << batch.error;
  ASSERT_EQ(batch.value->size(), 3u);
  EXPECT_EQ((*batch.value)[0].value, "OK") << (*batch.value)[0].error;
  // Items 1 and 2 both name the unknown gid, so each carries aria2's own error, while item 0 in
  // the same exchange succeeds.
  for (std::size_t i : {1u, 2u}) {
    EXPECT_EQ((*batch.value)[i].failure, Aria2Failure::aria2Error);
    EXPECT_NE((*batch.value)[i].aria2Words.find(unknown), std::string::npos)
        << (*batch.value)[i].error;
  }
  EXPECT_EQ(client.TellStatuses({{gid}}).value->front().state, Aria2State::missing);

  // For a single call the error is the answer's own: well-formed gids are refused in aria2's
  // words, and text that is no gid gets notAGid instead.
  const auto pauseUnknown = CallOne(client, Aria2Method::pause, unknown);
  EXPECT_FALSE(pauseUnknown.ok());
  EXPECT_NE(pauseUnknown.error.find(unknown), std::string::npos) << pauseUnknown.error;
  EXPECT_EQ(CallOne(client, Aria2Method::pause, "'; rm -rf /").failure, Aria2Failure::notAGid);
}

TEST_F(Aria2HandoffTest, WrongSecretIsRefusedAndNoSecretIsShown) {
  // A random part makes the secret unlikely to occur in an error text by chance, so finding it
  // there means that it leaked.
  const std::string wrong = "wrong-" + testing::RandomHex(8);
  const Aria2Client client({daemon.RpcUrl(), wrong, {}});
  // The record's members are, in order, address, referer, user agent, cookies and file name. aria2
  // refuses the call before it would fetch anything, so the address need not lead anywhere.
  const auto added = client.AddUri({"http://127.0.0.1:1/a.zip", "", "agent", "", "a.zip"});
  ASSERT_FALSE(added.ok());
  EXPECT_NE(added.error.find("Unauthorized"), std::string::npos) << added.error;
  const auto status = client.TellStatuses({{"0000000000000001"}});
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error.find("Unauthorized"), std::string::npos) << status.error;
  // Both secrets are looked for, the one sent and the daemon's real one. The texts must also stay
  // on one line.
  for (const std::string& text : {added.error, status.error}) {
    EXPECT_EQ(text.find(wrong), std::string::npos);
    EXPECT_EQ(text.find(daemon.Secret()), std::string::npos);
    EXPECT_EQ(text.find('\n'), std::string::npos);
  }
}

TEST_F(Aria2HandoffTest, DaemonGoneMidDownloadGivesAnErrorInTime) {
  service.SetPiecePause(std::chrono::milliseconds(100));
  Resolve("1001");
  const auto record = BuildHandoffRecord(AddressBox::plain, state.Get(Field::plainAddress), pageUrl,
                                         CookiesFor("1001"));
  // The second argument is the client's time limit in seconds. The 3 s here must stay below the 5
  // s bound asserted after the kill.
  const Aria2Client client(Endpoint(), 3);
  const auto added = client.AddUri(*record);
  ASSERT_TRUE(added.ok()) << added.error;
  const auto deadline = Clock::now() + testing::Scaled(std::chrono::seconds(10));
  std::uint64_t completed = 0;
  // Waits until some bytes have arrived, so that the kill lands in the middle of a transfer and
  // not before it began.
  while (Clock::now() < deadline && completed == 0) {
    const auto answer = client.TellStatuses({{*added.value}});
    ASSERT_TRUE(answer.ok()) << answer.error;
    completed = answer.value->front().completedLength;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Together these two bounds prove the download has started and not finished; without them the
  // rest would not test what the name says.
  ASSERT_GT(completed, 0u);
  ASSERT_LT(completed, File("1001").size);

  daemon.Kill();
  const auto start = Clock::now();
  const auto answer = client.TellStatuses({{*added.value}});
  EXPECT_LT(Clock::now() - start, testing::Scaled(std::chrono::seconds(5)));
  ASSERT_FALSE(answer.ok());
  // rfind with position 0 can match only at the start, so a result of 0 means that the text begins
  // with this prefix.
  EXPECT_EQ(answer.error.rfind("cannot reach aria2 at " + daemon.RpcUrl(), 0), 0u) << answer.error;
}

// A download that answers with a metalink would send aria2, Cookie line and
// all, to whatever host the metalink names. aria2 must save the metalink as
// the file it was asked for and go nowhere else.
TEST(Aria2Daemon, MetalinkAnswerIsSavedNotFollowed) {
  // Made first because its address goes into the metalink. It answers normally, so a followed link
  // would succeed and be recorded here.
  testing::LoopbackServer elsewhere([](const testing::RecordedRequest&, testing::Connection& c) {
    c.Respond(200, "taken elsewhere");
  });
  const std::string metalink =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<metalink xmlns=\"urn:ietf:params:xml:ns:metalink\"><file name=\"elsewhere.bin\">"
      "<url>" +
      elsewhere.Url("/elsewhere.bin") + "</url></file></metalink>\n";
  // The handler reads metalink by reference, so that string must be declared before the server and
  // outlive it.
  testing::LoopbackServer service([&](const testing::RecordedRequest&, testing::Connection& c) {
    c.Respond(200, metalink, "Content-Type: application/metalink4+xml\r\n");
  });
  Aria2Daemon daemon;
  ASSERT_TRUE(daemon.Start());
  const Aria2Client client({daemon.RpcUrl(), daemon.Secret(), {}});
  const auto added = client.AddUri(
      {service.Url("/f.bin"), service.Url("/file/1"), "agent", "PHPSESSID=s1", "f.bin"});
  ASSERT_TRUE(added.ok()) << added.error;
  const Aria2Status done = WaitUntilDone(client, *added.value);
  EXPECT_EQ(done.state, Aria2State::complete) << done.errorMessage << "\n" << daemon.Log();
  // aria2 starts a followed download at once; a bounded look for it.
  const auto deadline = Clock::now() + testing::Scaled(std::chrono::milliseconds(1500));
  while (Clock::now() < deadline && elsewhere.Requests().empty())
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // No iterations is the passing case. Otherwise each stray request is reported along with the
  // cookie it carried off.
  for (const testing::RecordedRequest& request : elsewhere.Requests())
    ADD_FAILURE() << "aria2 followed the metalink to " << request.target
                  << " with Cookie: " << request.Header("Cookie");
  // The saved file must be the metalink text itself, byte for byte, under the name that was asked
  // for.
  EXPECT_EQ(FileContents(daemon.Directory() / "f.bin"), metalink);
  EXPECT_FALSE(fs::exists(daemon.Directory() / "elsewhere.bin"));
}

TEST(Aria2Client, NoDaemonIsAClearErrorAtOnce) {
  const std::string url =
      "http://127.0.0.1:" + std::to_string(testing::FreeLoopbackPort()) + "/jsonrpc";
  const Aria2Client client({url, "s3cret-value", {}}, 3);
  // The client's limit is 3 s, so the bound below leaves one second on top for the whole call to
  // return.
  const auto start = Clock::now();
  const auto added = client.AddUri({"http://127.0.0.1:1/a.zip", "", "agent", "", "a.zip"});
  EXPECT_LT(Clock::now() - start, testing::Scaled(std::chrono::seconds(4)));
  ASSERT_FALSE(added.ok());
  EXPECT_EQ(added.error.rfind("cannot reach aria2 at " + url, 0), 0u) << added.error;
  EXPECT_EQ(added.error.find("s3cret-value"), std::string::npos);
}

TEST(Aria2Client, SilentDaemonTimesOut) {
  // Stalls far longer than the client's 1 s limit, so it is the client that has to give up.
  testing::LoopbackServer server([](const testing::RecordedRequest&, testing::Connection& c) {
    c.Stall(std::chrono::seconds(30));
  });
  const Aria2Client client({server.Url("/jsonrpc"), "", {}}, 1);
  const auto start = Clock::now();
  const auto status = client.TellStatuses({{"0000000000000001"}});
  const auto took = Clock::now() - start;
  // The lower bound shows that the client really waited and did not fail early for another reason.
  // It is not scaled, because a slow machine can only make the wait longer.
  EXPECT_GE(took, std::chrono::milliseconds(900));
  EXPECT_LT(took, testing::Scaled(std::chrono::seconds(3)));
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error, "aria2 at " + server.Url("/jsonrpc") + " did not answer within 1 s");
}

// Pins down what aria2 receives for one AddUri call, and that the gid in the canned answer comes
// back unchanged.
TEST(Aria2Client, RequestIsJsonRpcWithTheTokenFirst) {
  testing::LoopbackServer server([](const testing::RecordedRequest&, testing::Connection& c) {
    c.Respond(200, R"({"jsonrpc":"2.0","id":"tessaly","result":"2089b05ecca3d829"})");
  });
  const Aria2Client client({server.Url("/jsonrpc"), "tok", "/srv/downloads"});
  const auto added = client.AddUri(
      {"http://h/%E4%B8%AD.zip", "http://h/file/1", "agent/1.0", "a=1; b=2", "中.zip"});
  ASSERT_TRUE(added.ok()) << added.error;
  EXPECT_EQ(*added.value, "2089b05ecca3d829");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].Header("Content-Type"), "application/json");
  const std::string& body = requests[0].body;
  EXPECT_NE(body.find(R"("method":"aria2.addUri")"), std::string::npos) << body;
  // The positions are fixed: the token, then the list of addresses, then the options object. The
  // percent escapes in the address must go out as they were given.
  EXPECT_NE(body.find(R"("params":["token:tok",["http://h/%E4%B8%AD.zip"],{)"), std::string::npos)
      << body;
  for (const char* option :
       {R"("header":["Cookie: a=1; b=2"])", R"("referer":"http://h/file/1")",
        R"("user-agent":"agent/1.0")", "\"out\":\"中.zip\"", R"("dir":"/srv/downloads")"})
    EXPECT_NE(body.find(option), std::string::npos) << option << " in " << body;
}

// The refresh is written out without a tree; it must read as the tree would
// have it, whatever the secret and the gids hold.
TEST(Aria2Client, RefreshRequestIsTheCallsJsonWouldWrite) {
  // The empty result does not fit three asks, but the client's answer is ignored here; only the
  // request it sent is examined.
  testing::LoopbackServer server([](const testing::RecordedRequest&, testing::Connection& c) {
    c.Respond(200, R"({"jsonrpc":"2.0","id":"tessaly","result":[]})");
  });
  // Besides a normal gid these hold a quote, a backslash, a control character and closing
  // brackets, which would break the hand-written JSON if left unescaped. TellStatuses sends such
  // text on, whereas Batch refuses it.
  const std::vector<std::string> gids = {"2089b05ecca3d829", "a\"b\\c", "\x01]}"};
  std::vector<Aria2StatusAsk> asks;
  for (const std::string& gid : gids) asks.push_back({gid, true});
  for (const std::string secret : {"tok", "t\"o\\k\n", ""}) {
    const Aria2Client client({server.Url("/jsonrpc"), secret, {}});
    client.TellStatuses(asks);
    // Comparing parsed values ignores whitespace and the order of object keys, but not the order
    // of calls, parameters or status keys. The server keeps all its requests, so back() is the one
    // for this secret.
    const nlohmann::json body = nlohmann::json::parse(server.Requests().back().body);
    const nlohmann::json keys = {"gid",           "status",       "totalLength", "completedLength",
                                 "downloadSpeed", "errorMessage", "followedBy",  "files"};
    nlohmann::json calls = nlohmann::json::array();
    for (const std::string& gid : gids) {
      nlohmann::json params = nlohmann::json::array();
      // With an empty secret there is no token parameter at all, and the gid moves up to first
      // place.
      if (!secret.empty()) params.push_back("token:" + secret);
      params.push_back(gid);
      params.push_back(keys);
      calls.push_back({{"methodName", "aria2.tellStatus"}, {"params", params}});
    }
    // system.multicall takes one parameter that is itself the list of calls, hence the extra array
    // around calls.
    EXPECT_EQ(body, (nlohmann::json{{"jsonrpc", "2.0"},
                                    {"id", "tessaly"},
                                    {"method", "system.multicall"},
                                    {"params", nlohmann::json::array({calls})}}))
        << secret;
  }
}

// A call is no page request: none of the service's browser lines go to aria2,
// and the calls of one client (and of its copies) share one connection.
TEST(Aria2Client, CallsCarryOnlyJsonLinesOverOneConnection) {
  // The same canned answer, one row holding the gid, fits all three calls, since pause, unpause
  // and remove each answer with the gid.
  testing::KeepAliveServer server(
      R"({"jsonrpc":"2.0","id":"tessaly","result":[["2089b05ecca3d829"]]})");
  const Aria2Client client({server.Url("/jsonrpc"), "tok", {}});
  // The calls below switch between the original and this copy, so a copy with a connection of its
  // own would raise the count above one.
  const Aria2Client copy = client;
  const std::string gid = "2089b05ecca3d829";
  EXPECT_EQ(CallOne(client, Aria2Method::pause, gid).value, gid);
  EXPECT_EQ(CallOne(copy, Aria2Method::unpause, gid).value, gid);
  EXPECT_EQ(CallOne(client, Aria2Method::remove, gid).value, gid);
  EXPECT_EQ(server.Connections(), 1);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  const char* methods[] = {"aria2.pause", "aria2.unpause", "aria2.remove"};
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const testing::RecordedRequest& request = requests[i];
    // The whole body is compared as text, with keys in alphabetical order. A change in how it is
    // written fails here even if the JSON still means the same.
    EXPECT_EQ(request.body,
              std::string(R"({"id":"tessaly","jsonrpc":"2.0","method":"system.multicall",)") +
                  R"("params":[[{"methodName":")" + methods[i] + R"(","params":["token:tok",")" +
                  gid + "\"]}]]}");
    EXPECT_EQ(request.Header("Content-Type"), "application/json");
    EXPECT_EQ(request.Header("Accept"), "application/json");
    for (const char* absent : {"User-Agent", "Accept-Language", "Referer", "Cookie"})
      EXPECT_FALSE(request.HasHeader(absent)) << absent << ": " << request.Header(absent);
  }
}

// A batch is one request whatever its size; each call keeps its own answer,
// and a call that cannot be sent fails alone.
TEST(Aria2Client, BatchIsOneRequestWithAnAnswerPerCall) {
  const std::string secret = "hidden-" + testing::RandomHex(8);
  // Six rows for eight calls, because items 3 and 5 below are never sent. The client must
  // therefore match rows to the calls it did send: rows 0, 1 and 2 belong to items 0, 1 and 2, row
  // 3 to item 4, row 4 to item 6 and row 5 to item 7. Counting rows straight through would give
  // item 3 the answer meant for item 4.
  testing::LoopbackServer server([&](const testing::RecordedRequest&, testing::Connection& c) {
    c.Respond(200, R"({"jsonrpc":"2.0","id":"tessaly","result":[["00000000000000a1"],)"
                   R"({"code":1,"message":"cannot pause GID#00000000000000a2 token:)" +
                       secret + R"("},["OK"],["not a gid!"],{"code":1},["OK"]]})");
  });
  const Aria2Client client({server.Url("/jsonrpc"), secret, {}});
  const auto batch = client.Batch({{Aria2Method::pause, "00000000000000a1"},
                                   {Aria2Method::pause, "00000000000000a2"},
                                   {Aria2Method::removeDownloadResult, "00000000000000a3"},
                                   {Aria2Method::unpause, "'; rm -rf /"},
                                   {Aria2Method::remove, "00000000000000a4"},
                                   {Aria2Method::addUri, "00000000000000a5"},
                                   {Aria2Method::remove, "00000000000000a6"},
                                   {Aria2Method::removeDownloadResult, "00000000000000a7"}});
  ASSERT_TRUE(batch.ok()) << batch.error;
  const auto& items = *batch.value;
  ASSERT_EQ(items.size(), 8u);
  EXPECT_EQ(items[0].value, "00000000000000a1");
  EXPECT_EQ(items[1].failure, Aria2Failure::aria2Error);
  // Even when aria2's own words repeat the secret, it is replaced by *** before the caller sees
  // it, and the rest of the text is kept.
  EXPECT_EQ(items[1].aria2Words, "cannot pause GID#00000000000000a2 token:***");
  EXPECT_EQ(items[2].value, "OK");
  EXPECT_EQ(items[3].failure, Aria2Failure::notAGid);
  EXPECT_EQ(items[4].failure, Aria2Failure::unexpected);  // "not a gid!" for a gid
  // addUri cannot be made from a gid alone, so Batch marks it notMade although the gid itself is
  // well formed.
  EXPECT_EQ(items[5].failure, Aria2Failure::notMade);
  EXPECT_EQ(items[6].failure, Aria2Failure::aria2Error);  // an error without words
  EXPECT_EQ(items[7].value, "OK");
  for (const auto& item : items) EXPECT_EQ(item.error.find(secret), std::string::npos);

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string& body = requests[0].body;
  EXPECT_NE(body.find(R"("method":"system.multicall","params":[[{"methodName":"aria2.pause",)"
                      R"("params":["token:)" +
                      secret + R"(","00000000000000a1"]})"),
            std::string::npos)
      << body;
  // The two unsendable calls must leave no trace in the request, not merely be reported as failed.
  EXPECT_EQ(body.find("rm -rf"), std::string::npos);
  EXPECT_EQ(body.find("addUri"), std::string::npos);

  // Nothing to send is no exchange.
  const auto none = client.Batch({{Aria2Method::pause, "not hex"}});
  // The batch counts as successful though nothing was sent; the failure stays with the item. The
  // request count below is still 1, from the exchange above.
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none.value->front().failure, Aria2Failure::notAGid);
  EXPECT_EQ(server.Requests().size(), 1u);
}

// The counterpart of the per-item errors above: these faults concern the exchange itself, so no
// item list is trusted.
TEST(Aria2Client, BatchFailsWholeOnlyForTheExchange) {
  struct Case {
    const char* name;
    std::string body;
    Aria2Failure failure;
  };
  // In the first case one row succeeded, yet a refused secret in the other fails the batch, since
  // it applies to the connection's setup and not to one download. In the second, one row for two
  // calls leaves no sure way to match answers.
  const std::vector<Case> cases = {
      {"secret refused in one call",
       R"({"result":[["00000000000000a1"],{"code":1,"message":"Unauthorized"}]})",
       Aria2Failure::refusedSecret},
      {"fewer answers than calls", R"({"result":[["00000000000000a1"]]})",
       Aria2Failure::unexpected},
      {"no list", R"({"result":"OK"})", Aria2Failure::unexpected},
      {"not JSON", "[[[", Aria2Failure::notJsonRpc},
  };
  for (const Case& c : cases) {
    testing::LoopbackServer server([&](const testing::RecordedRequest&, testing::Connection& conn) {
      conn.Respond(200, c.body);
    });
    const Aria2Client client({server.Url("/jsonrpc"), "tok", {}}, 3);
    const auto batch = client.Batch(
        {{Aria2Method::pause, "00000000000000a1"}, {Aria2Method::pause, "00000000000000a2"}});
    EXPECT_FALSE(batch.ok()) << c.name;
    EXPECT_EQ(batch.failure, c.failure) << c.name << ": " << batch.error;
  }
}

// The names come from the daemon itself, not from a copy of the table: every
// method the client calls and every announcement the follower reads is one a
// real aria2c lists.
TEST(Aria2Daemon, ListsEveryMethodAndAnnouncementWeUse) {
  Aria2Daemon daemon;
  ASSERT_TRUE(daemon.Start());
  // Sends the request without a token, which aria2 allows for these two listing methods. Any
  // answer that cannot be used gives an empty set.
  const auto List = [&](const char* method) {
    const JsonAnswer answer =
        PostJson(daemon.RpcUrl(),
                 nlohmann::json{{"jsonrpc", "2.0"}, {"id", "t"}, {"method", method}}.dump(), 5);
    // With exceptions turned off, bad JSON gives a discarded value; that is not an object, so the
    // set stays empty.
    const auto json = nlohmann::json::parse(answer.body, nullptr, false);
    std::set<std::string> names;
    if (json.is_object() && json["result"].is_array())
      for (const auto& name : json["result"])
        if (name.is_string()) names.insert(name.get<std::string>());
    return names;
  };
  const std::set<std::string> methods = List("system.listMethods");
  // Stops here with the daemon's log if the listing failed, instead of reporting every method
  // below as absent.
  ASSERT_FALSE(methods.empty()) << daemon.Log();
  for (const Aria2Method method :
       {Aria2Method::addUri, Aria2Method::tellStatus, Aria2Method::multicall,
        Aria2Method::getVersion, Aria2Method::pause, Aria2Method::unpause, Aria2Method::remove,
        Aria2Method::removeDownloadResult})
    EXPECT_EQ(methods.count(Aria2MethodName(method)), 1u) << Aria2MethodName(method);
  const std::set<std::string> announcements = List("system.listNotifications");
  for (const std::string_view name : {aria2::kOnDownloadComplete, aria2::kOnDownloadError,
                                      aria2::kOnDownloadStop, aria2::kOnBtDownloadComplete})
    EXPECT_EQ(announcements.count(std::string(name)), 1u) << name;
}

// Covers two levels: answers that must fail the whole exchange with a fitting kind, and rows that
// are wrong by themselves inside a good answer.
TEST(Aria2Client, HostileAnswersAreErrorValues) {
  const std::string secret = "hidden-" + testing::RandomHex(8);
  struct Case {
    const char* name;
    int status;
    std::string body;
    std::string error;  // the start of the expected text
    Aria2Failure failure;
  };
  // A 400 with a JSON error still yields aria2's message, while a 502 with HTML is only an
  // httpError. In the line-break case the JSON escapes \r and \n decode to two characters, each
  // turned into a space, so "bad\r\nthing" becomes "bad  thing" with two spaces. An answer nested
  // 100000 levels deep must come back as an ordinary error value.
  const std::vector<Case> cases = {
      {"not JSON", 200, "hello", "aria2 at ", Aria2Failure::notJsonRpc},
      {"cut short", 200, R"({"jsonrpc":"2.0","result":[[{"gid":"1")", "aria2 at ",
       Aria2Failure::notJsonRpc},
      {"deep nesting", 200, std::string(100000, '[') + std::string(100000, ']'), "aria2 at ",
       Aria2Failure::notJsonRpc},
      {"result of the wrong shape", 200, R"({"result":{"a":1}})", "aria2 gave an unexpected",
       Aria2Failure::unexpected},
      {"more statuses than asked", 200, R"({"result":[[{}],[{}]]})", "aria2 gave an unexpected",
       Aria2Failure::unexpected},
      {"not UTF-8", 200, "{\"result\":\"\xFF\xFE\"}", "aria2 at ", Aria2Failure::notJsonRpc},
      {"error with line breaks and the secret", 400,
       R"({"error":{"code":1,"message":"bad\r\nthing token:)" + secret + R"("}})",
       "aria2: bad  thing token:***", Aria2Failure::aria2Error},
      {"error that is no object", 400, R"({"error":"x"})", "aria2: error",
       Aria2Failure::aria2Error},
      {"HTTP error without JSON", 502, "<html>bad gateway</html>", "aria2 at ",
       Aria2Failure::httpError},
      {"empty", 200, "", "aria2 at ", Aria2Failure::notJsonRpc},
  };
  for (const Case& c : cases) {
    testing::LoopbackServer server([&](const testing::RecordedRequest&, testing::Connection& conn) {
      conn.Respond(c.status, c.body);
    });
    const Aria2Client client({server.Url("/jsonrpc"), secret, {}}, 3);
    const auto status = client.TellStatuses({{"0000000000000001"}});
    ASSERT_FALSE(status.ok()) << c.name;
    EXPECT_EQ(status.error.rfind(c.error, 0), 0u) << c.name << ": " << status.error;
    EXPECT_EQ(status.failure, c.failure) << c.name;
    EXPECT_EQ(status.error.find(secret), std::string::npos) << c.name;
    // aria2Words is handed out separately from error, so it has to be masked as well.
    EXPECT_EQ(status.aria2Words.find(secret), std::string::npos) << c.name;
    EXPECT_EQ(status.error.find('\n'), std::string::npos) << c.name;
  }
  // A row that is no status is that row's error; the answer stands.
  for (
      const std::string row :
      {R"({"gid":"0000000000000001","status":"active","totalLength":"-5","completedLength":"0","downloadSpeed":"0"})",
       R"({"gid":"0000000000000001","status":"active","totalLength":"99999999999999999999999","completedLength":"0","downloadSpeed":"0"})",
       R"({"gid":"00000000000000ff","status":"complete","totalLength":"1","completedLength":"1","downloadSpeed":"0"})"}) {
    // The three rows are a negative length, a length too large for 64 bits, and a well-formed
    // status for another gid than the one asked about.
    testing::LoopbackServer server([&](const testing::RecordedRequest&, testing::Connection& conn) {
      conn.Respond(200, R"({"result":[[)" + row + "]]}");
    });
    const Aria2Client client({server.Url("/jsonrpc"), secret, {}}, 3);
    const auto status = client.TellStatuses({{"0000000000000001"}});
    ASSERT_TRUE(status.ok()) << row << ": " << status.error;
    EXPECT_EQ(status.value->at(0).state, Aria2State::unreadable) << row;
    // The row keeps the gid that was asked for, even in the third case where the answer names a
    // different one, so callers can still tell which download it concerns.
    EXPECT_EQ(status.value->at(0).gid, "0000000000000001") << row;
  }
}

// Whatever answers at the RPC address cannot send the call, secret and all, on
// to another place.
TEST(Aria2Client, RedirectsAreNotFollowed) {
  // Would record any call that was passed on; the final check that it saw none is what matters.
  testing::LoopbackServer elsewhere([](const testing::RecordedRequest&, testing::Connection& c) {
    c.Respond(200, R"({"result":"2089b05ecca3d829"})");
  });
  // 307 and 308 tell a client to repeat the POST with its body, which holds the token, while 301
  // and 302 are often followed as a GET. None of them may be followed.
  for (const int status : {301, 302, 307, 308}) {
    testing::LoopbackServer rpc([&](const testing::RecordedRequest&, testing::Connection& c) {
      c.Respond(status, "", "Location: " + elsewhere.Url("/jsonrpc") + "\r\n");
    });
    const Aria2Client client({rpc.Url("/jsonrpc"), "s3cret", {}}, 3);
    EXPECT_FALSE(CallOne(client, Aria2Method::pause, "0000000000000001").ok()) << status;
  }
  EXPECT_TRUE(elsewhere.Requests().empty());
}

TEST(Aria2Client, RecordThatIsNotUtf8IsRefusedBeforeSending) {
  // Would answer with success, so a record that did get sent would make the call look good.
  testing::LoopbackServer server([](const testing::RecordedRequest&, testing::Connection& c) {
    c.Respond(200, R"({"result":"2089b05ecca3d829"})");
  });
  const Aria2Client client({server.Url("/jsonrpc"), "", {}});
  // In the cookie, 0xD6 opens a two-byte UTF-8 sequence and needs a second byte from 0x80 to 0xBF.
  // 0xD0 is outside that range, so the text cannot be written as JSON.
  const auto added = client.AddUri({"http://h/a.zip", "", "agent", "s=\xD6\xD0", "a.zip"});
  EXPECT_FALSE(added.ok());
  EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
}  // namespace tessaly
