// A daemon (or whatever answers at the RPC address) that sends text meant for
// a terminal, and error texts that hold the secret: nothing of either reaches
// what the client gives out.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "handoff/aria2_client.h"
#include "tests/handoff/one_gid_call.h"
#include "tests/support/aria2_daemon.h"
#include "tests/support/child_process.h"
#include "tests/support/loopback_server.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/time_scale.h"
#include "text/utf8.h"

namespace tessaly {
namespace {

using Clock = std::chrono::steady_clock;
using testing::CallOne;

// What a terminal or a bidi-aware view would act on, found byte by byte
// (independently of the client's own cleaning): empty when there is none.
std::string Unsafe(const std::string& text) {
  if (!IsValidUtf8(text)) return "not UTF-8";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    const auto third = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 2]) : 0;
    if (byte < 0x20 || byte == 0x7F) return "C0 control " + std::to_string(byte);
    if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) return "C1 control";
    if (byte == 0xD8 && next == 0x9C) return "U+061C";
    if (byte == 0xE2 && next == 0x80 &&
        (third == 0x8E || third == 0x8F || (third >= 0xA8 && third <= 0xAE)))
      return "bidi or line separator";
    if (byte == 0xE2 && next == 0x81 && third >= 0xA6 && third <= 0xA9) return "bidi isolate";
  }
  return {};
}

struct Hostile {
  const char* name;
  std::string json;  // as it goes inside a JSON string
};

const std::vector<Hostile>& HostileTexts() {
  static const std::vector<Hostile> texts = {
      {"OSC 52 clipboard write", R"(\u001b]52;c;ZXZpbA==\u0007x)"},
      {"CSI screen clear", R"(\u001b[2J\u001b[H)"},
      {"C1 CSI", R"(\u009b2J)"},
      {"C1 CSI raw",
       "\xC2\x9B"
       "2J"},
      {"right-to-left override",
       "gpj.\xE2\x80\xAE"
       "exe"},
      {"isolates and marks", R"(\u2066\u200f\u061c\u2028a)"},
      {"NUL", R"(a\u0000b)"},
      {"DEL", "a\x7F"},
  };
  return texts;
}

std::string StatusAnswer(const std::string& hostile) {
  return R"({"jsonrpc":"2.0","id":"tessaly","result":[[{"gid":"0000000000000001","status":"error",)"
         R"("totalLength":"10","completedLength":"5","downloadSpeed":"0","errorMessage":")" +
         hostile + R"(","files":[{"path":"/tmp/)" + hostile + R"("}]}],)" +
         R"({"code":1,"message":"no such download )" + hostile + R"("}]})";
}

std::vector<std::string> ShownTexts(const Aria2Status& status) {
  return {status.gid, status.errorMessage, status.path, status.fileName};
}

TEST(Aria2Client, HostileTextNeverReachesWhatIsShown) {
  for (const Hostile& h : HostileTexts()) {
    SCOPED_TRACE(h.name);
    std::string answer;
    testing::LoopbackServer server(
        [&](const testing::RecordedRequest& request, testing::Connection& c) {
          if (request.body.find("aria2.getVersion") != std::string::npos)
            c.Respond(200, R"({"result":{"version":"1.36)" + h.json + R"("}})");
          else if (request.body.find("aria2.pause") != std::string::npos)
            c.Respond(400, R"({"error":{"code":1,"message":"bad )" + h.json + R"("}})");
          else if (request.body.find("aria2.unpause") != std::string::npos)
            c.Respond(200, R"({"result":[{"code":1,"message":"bad )" + h.json + R"("}]})");
          else
            c.Respond(200, StatusAnswer(h.json));
        });
    const Aria2Client client({server.Url("/jsonrpc"), "", {}}, 3);
    const auto statuses = client.TellStatuses({{"0000000000000001"}, {"0000000000000002"}});
    ASSERT_TRUE(statuses.ok()) << statuses.error;
    ASSERT_EQ(statuses.value->size(), 2u);
    for (const Aria2Status& status : *statuses.value)
      for (const std::string& text : ShownTexts(status)) EXPECT_EQ(Unsafe(text), "") << text;
    const auto version = client.Version();
    ASSERT_TRUE(version.ok()) << version.error;
    EXPECT_EQ(Unsafe(*version.value), "") << *version.value;
    // Refused as a whole exchange, and refused in a call of its own.
    const auto paused = client.Batch({{Aria2Method::pause, "0000000000000001"}});
    ASSERT_FALSE(paused.ok());
    const auto unpaused = client.Batch({{Aria2Method::unpause, "0000000000000001"}});
    ASSERT_TRUE(unpaused.ok()) << unpaused.error;
    ASSERT_EQ(unpaused.value->size(), 1u);
    const Aria2Answer<std::string>& unpause = unpaused.value->front();
    ASSERT_FALSE(unpause.ok());
    EXPECT_EQ(unpause.failure, Aria2Failure::aria2Error);
    for (const Aria2Reason& why : std::vector<Aria2Reason>{paused, unpause}) {
      EXPECT_EQ(why.error.rfind("aria2: bad", 0), 0u) << why.error;
      EXPECT_EQ(Unsafe(why.error), "") << why.error;
      EXPECT_EQ(Unsafe(why.aria2Words), "") << why.aria2Words;
    }
  }
}

// Bytes that are no UTF-8 make the whole answer unreadable; the error says so
// without them.
TEST(Aria2Client, AnswerThatIsNoUtf8IsRefusedWithoutItsBytes) {
  testing::LoopbackServer server([](const testing::RecordedRequest&, testing::Connection& c) {
    c.Respond(400, "{\"error\":{\"code\":1,\"message\":\"\x1b]0;\xFF\xC0\x80\"}}");
  });
  const Aria2Client client({server.Url("/jsonrpc"), "", {}}, 3);
  const auto paused = CallOne(client, Aria2Method::pause, "0000000000000001");
  ASSERT_FALSE(paused.ok());
  EXPECT_EQ(Unsafe(paused.error), "") << paused.error;
}

struct MaskCase {
  const char* name;
  std::string secret;
  std::string message;              // aria2's error message, as JSON text
  std::vector<std::string> absent;  // never in the error
  std::vector<std::string> kept;    // words the masking must leave alone
};

TEST(Aria2Client, SecretIsMaskedBeforeTheMessageIsCut) {
  const std::string secret = "S3CRET" + testing::RandomHex(26);
  const std::vector<MaskCase> cases = {
      {"straddles the cut",
       secret,
       std::string(190, 'x') + "token:" + secret,
       {secret.substr(0, 4)},
       {"xxxx"}},
      {"straddles the cut twice",
       secret,
       std::string(150, 'x') + secret + "/" + secret,
       {secret.substr(0, 4)},
       {}},
      {"a star", "*", "bad token:* in call", {"token:* in"}, {"bad", "in call"}},
      {"one letter", "a", "cannot add a download: token:a", {"token:a"}, {"cannot", "download"}},
  };
  for (const MaskCase& c : cases) {
    // aria2's words as the whole exchange's error, and as the one call's.
    for (const bool whole : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (whole ? ", whole exchange" : ", one call"));
      const std::string error = R"({"code":1,"message":")" + c.message + R"("})";
      testing::LoopbackServer server(
          [&](const testing::RecordedRequest&, testing::Connection& conn) {
            if (whole)
              conn.Respond(400, R"({"error":)" + error + "}");
            else
              conn.Respond(200, R"({"result":[)" + error + "]}");
          });
      const Aria2Client client({server.Url("/jsonrpc"), c.secret, {}}, 3);
      const auto start = Clock::now();
      const auto paused = CallOne(client, Aria2Method::pause, "0000000000000001");
      EXPECT_LT(Clock::now() - start, testing::Scaled(std::chrono::seconds(3)));
      ASSERT_FALSE(paused.ok());
      EXPECT_EQ(paused.failure, Aria2Failure::aria2Error);
      EXPECT_EQ(paused.error.rfind("aria2: ", 0), 0u) << paused.error;
      EXPECT_LE(paused.error.size(), 220u) << paused.error;
      for (const std::string& part : c.absent)
        EXPECT_EQ(paused.error.find(part), std::string::npos) << part << " in " << paused.error;
      for (const std::string& word : c.kept)
        EXPECT_NE(paused.error.find(word), std::string::npos) << word << " in " << paused.error;
    }
  }
}

// The user and password of an RPC address are no more shown than the secret.
TEST(Aria2Client, UserInfoOfTheRpcAddressIsRedacted) {
  testing::LoopbackServer server([](const testing::RecordedRequest&, testing::Connection& c) {
    c.Respond(502, "<html>bad gateway</html>");
  });
  const std::string stalled =
      "http://tess:pa55w0rd@127.0.0.1:" + std::to_string(testing::FreeLoopbackPort()) + "/jsonrpc";
  const std::string answered =
      "http://tess:pa55w0rd@127.0.0.1:" + std::to_string(server.Port()) + "/jsonrpc";
  for (const std::string& url : {stalled, answered}) {
    SCOPED_TRACE(url);
    const Aria2Client client({url, "", {}}, 3);
    for (const std::string& error :
         {client.Version().error, CallOne(client, Aria2Method::pause, "0000000000000001").error,
          client.TellStatuses({{"0000000000000001"}}).error,
          client.AddUri({"http://127.0.0.1:1/a.zip", "", "agent", "", "a.zip"}).error}) {
      EXPECT_NE(error.find("http://***@127.0.0.1:"), std::string::npos) << error;
      EXPECT_EQ(error.find("pa55w0rd"), std::string::npos) << error;
      EXPECT_EQ(error.find("tess"), std::string::npos) << error;
    }
  }
}

// An https RPC address whose certificate no authority signed: the error says
// what failed rather than suggest the daemon is not running.
TEST(Aria2Client, CertificateFailureIsSaidAsSuch) {
  if (testing::RunShell("command -v openssl >/dev/null 2>&1", {}, std::chrono::seconds(5)) != 0)
    GTEST_SKIP() << "openssl is missing";
  testing::TemporaryFolder folder;
  const std::string key = (folder.Path() / "key.pem").string();
  const std::string cert = (folder.Path() / "cert.pem").string();
  ASSERT_EQ(testing::RunShell("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "
                              "/CN=127.0.0.1 -keyout '" +
                                  key + "' -out '" + cert + "' >/dev/null 2>&1",
                              {}, testing::Scaled(std::chrono::seconds(30))),
            0);
  testing::ChildProcess server;
  int port = 0;
  // Another program may take the free port first: a few tries.
  for (int attempt = 0; attempt < 5 && port == 0; ++attempt) {
    const int candidate = testing::FreeLoopbackPort();
    server = testing::ChildProcess({"openssl", "s_server", "-quiet", "-www", "-accept",
                                    "127.0.0.1:" + std::to_string(candidate), "-cert", cert, "-key",
                                    key});
    const auto deadline = Clock::now() + testing::Scaled(std::chrono::seconds(5));
    while (Clock::now() < deadline && server.Running() && port == 0) {
      if (testing::AcceptsOnLoopback(candidate))
        port = candidate;
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ASSERT_NE(port, 0) << "openssl s_server did not start";
  const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/jsonrpc";
  const Aria2Client client({url, "s3cret-value", {}}, 5);
  const auto version = client.Version();
  ASSERT_FALSE(version.ok());
  EXPECT_EQ(version.error, "aria2 at " + url + " failed the TLS certificate check");
}

}  // namespace
}  // namespace tessaly
