// The follower both front ends share: requests within aria2's limit however
// many rows, only what a row lacks asked for, a malformed row its own error,
// and ends heard over the WebSocket where aria2 forgot the download.
#include "handoff/aria2_follower.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "handoff/aria2_announcements.h"
#include "handoff/aria2_vocabulary.h"
#include "tests/support/aria2_daemon.h"
#include "tests/support/loopback_server.h"
#include "tests/support/time_scale.h"

namespace tessaly {
namespace {

using Json = nlohmann::json;

std::string GidOf(std::size_t i) {
  char text[17];
  std::snprintf(text, sizeof text, "%016zx", i + 1);
  return text;
}

// Each call of a system.multicall request: the gid it names and the keys it asks for.
void ForEachCall(const std::string& requestBody,
                 const std::function<void(const std::string& gid, const Json& keys)>& each) {
  const Json body = Json::parse(requestBody, nullptr, false);
  const auto params = body.is_object() ? body.find("params") : body.end();
  if (params == body.end() || !params->is_array() || params->empty() || !params->front().is_array())
    return;
  for (const Json& call : params->front()) {
    const Json& callParams = call["params"];
    each(callParams[callParams.size() - 2], callParams.back());
  }
}

// A stand-in aria2 that answers each tellStatus of a multicall with an active
// download of the gid asked, and remembers each request's size and keys.
class StandIn {
 public:
  StandIn()
      : server_([this](const testing::RecordedRequest& request, testing::Connection& c) {
          largest_ = std::max<std::size_t>(largest_, request.body.size());
          ++requests_;
          Json results = Json::array();
          ForEachCall(request.body, [&](const std::string& gid, const Json& keys) {
            if (std::find(keys.begin(), keys.end(), "files") != keys.end()) ++askedFiles_;
            results.push_back(Json::array({Row(gid)}));
          });
          c.Respond(200, Json{{"jsonrpc", "2.0"}, {"id", "tessaly"}, {"result", results}}.dump());
        }) {}

  virtual ~StandIn() = default;
  std::string Url() const { return server_.Url("/jsonrpc"); }
  std::size_t Largest() const { return largest_; }
  int Requests() const { return requests_; }
  int AskedFiles() const { return askedFiles_; }

 protected:
  virtual Json Row(const std::string& gid) const {
    return {{"gid", gid},           {"status", "active"},
            {"totalLength", "100"}, {"completedLength", "40"},
            {"downloadSpeed", "7"}, {"files", Json::array({{{"path", "/d/" + gid + ".bin"}}})}};
  }

 private:
  std::atomic<std::size_t> largest_{0};
  std::atomic<int> requests_{0};
  std::atomic<int> askedFiles_{0};
  testing::LoopbackServer server_;
};

TEST(Aria2Follower, TwentyThousandRowsInRequestsWithinAria2sLimit) {
  StandIn aria2;
  // A long secret makes each call longer, as a real one would.
  Aria2Follower follower({aria2.Url(), std::string(64, 's'), {}});
  std::vector<Aria2Followed> rows;
  for (std::size_t i = 0; i < 20000; ++i) rows.push_back({GidOf(i), i % 2 == 0, 0, {}});
  const auto answer = follower.Refresh(rows);
  ASSERT_TRUE(answer.ok()) << answer.error;
  ASSERT_EQ(answer.value->size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); i += 997) {
    EXPECT_EQ((*answer.value)[i].gid, rows[i].gid);
    EXPECT_EQ((*answer.value)[i].state, Aria2State::active);
  }
  EXPECT_EQ((*answer.value)[0].fileName, GidOf(0) + ".bin");
  EXPECT_GT(aria2.Requests(), 1);
  EXPECT_LE(aria2.Largest(), std::size_t{2} << 20);
  // Only the rows without a name asked for their files.
  EXPECT_EQ(aria2.AskedFiles(), 10000);
}

// One row of another shape: that row's error; the others still update.
TEST(Aria2Follower, MalformedRowIsThatRowsErrorOnly) {
  struct Malformed : StandIn {
    Json Row(const std::string& gid) const override {
      if (gid == GidOf(1)) return Json{{"gid", gid}, {"status", "active"}, {"totalLength", 5}};
      if (gid == GidOf(2)) return Json{{"gid", GidOf(7)}, {"status", "complete"}};
      return StandIn::Row(gid);
    }
  } aria2;
  Aria2Follower follower({aria2.Url(), {}, {}});
  std::vector<Aria2Followed> rows;
  for (std::size_t i = 0; i < 4; ++i) rows.push_back({GidOf(i), true, 0, {}});
  const auto answer = follower.Refresh(rows);
  ASSERT_TRUE(answer.ok()) << answer.error;
  ASSERT_EQ(answer.value->size(), 4u);
  const Aria2State expected[] = {Aria2State::active, Aria2State::unreadable, Aria2State::unreadable,
                                 Aria2State::active};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ((*answer.value)[i].state, expected[i]) << i;
    EXPECT_EQ((*answer.value)[i].gid, GidOf(i)) << i;
  }
  EXPECT_EQ((*answer.value)[3].completedLength, 40u);
}

// aria2 follows a magnet link's metadata download with the torrent's, and a
// metalink with several: the row shows what it was followed by, remembered
// for the next refresh, and a peer that follows a download with itself or
// with thousands still ends each refresh.
TEST(Aria2Follower, ADownloadFollowedByOthersShowsThem) {
  const std::string metadata = GidOf(100), torrent = GidOf(101);  // one follower
  const std::string metalink = GidOf(200), running = GidOf(201), done = GidOf(202);
  const std::string itself = GidOf(300), thousands = GidOf(400);
  class Following : public StandIn {
   public:
    Following(const std::string& metadata, const std::string& metalink, const std::string& done,
              const std::string& itself, const std::string& thousands)
        // Whatever in "followedBy" is no gid is passed over.
        : followedBy_{{metadata, Json::array({"../x\x1b", GidOf(101), 7, Json::array({GidOf(9)})})},
                      {metalink, Json::array({GidOf(201), done})},
                      {itself, Json::array({itself})},
                      {thousands, Thousands()}},
          done_(done) {}
    mutable std::atomic<int> asksOfFollowed{0};

   protected:
    Json Row(const std::string& gid) const override {
      const auto followed = followedBy_.find(gid);
      if (followed != followedBy_.end()) {
        ++asksOfFollowed;
        return {{"gid", gid},
                {"status", "complete"},
                {"totalLength", "0"},
                {"completedLength", "0"},
                {"downloadSpeed", "0"},
                {"followedBy", followed->second},
                {"files", Json::array({{{"path", "[METADATA]e1061849"}}})}};
      }
      Json row = StandIn::Row(gid);  // active, 40 of 100
      if (gid == done_) row["status"] = "complete", row["completedLength"] = "100";
      return row;
    }

   private:
    static Json Thousands() {
      Json gids = Json::array();
      for (std::size_t i = 0; i < 5000; ++i) gids.push_back(GidOf(1000 + i));
      return gids;
    }
    std::map<std::string, Json> followedBy_;
    std::string done_;
  } aria2(metadata, metalink, done, itself, thousands);
  Aria2Follower follower({aria2.Url(), {}, {}});
  Aria2Status metadataShown;  // the row already has the metadata's name
  metadataShown.gid = metadata;
  metadataShown.fileName = "[METADATA]e1061849";
  const std::vector<Aria2Followed> rows = {{metadata, false, 0, metadataShown},
                                           {metalink, true, 0, {}},
                                           {itself, true, 0, {}},
                                           {thousands, true, 0, {}}};
  const auto first = follower.Refresh(rows);
  ASSERT_TRUE(first.ok()) << first.error;
  ASSERT_EQ(first.value->size(), rows.size());
  const Aria2Status& one = (*first.value)[0];
  EXPECT_EQ(one.gid, torrent);
  EXPECT_EQ(one.state, Aria2State::active);
  EXPECT_EQ(one.fileName, torrent + ".bin") << "a follower is asked for its name";
  EXPECT_TRUE(one.followedBy.empty());
  // Still running while any part runs; the lengths of both.
  const Aria2Status& several = (*first.value)[1];
  EXPECT_EQ(several.gid, metalink);
  EXPECT_EQ(several.state, Aria2State::active);
  EXPECT_EQ(several.totalLength, 200u);
  EXPECT_EQ(several.completedLength, 140u);
  EXPECT_EQ(several.downloadSpeed, 14u);
  EXPECT_EQ((*first.value)[2].state, Aria2State::complete);
  EXPECT_EQ((*first.value)[2].gid, itself);
  EXPECT_EQ((*first.value)[3].gid, thousands);
  EXPECT_EQ((*first.value)[3].totalLength, 64u * 100u) << "no more than 64 followers a row";
  EXPECT_LE(aria2.Requests(), 4);

  // Followed once, a download is not asked about again (but one that
  // follows itself, which stays its own).
  const int requests = aria2.Requests();
  const int asked = aria2.asksOfFollowed;
  const auto second = follower.Refresh(rows);
  ASSERT_TRUE(second.ok()) << second.error;
  EXPECT_EQ((*second.value)[0].gid, torrent);
  EXPECT_EQ((*second.value)[1].totalLength, 200u);
  EXPECT_EQ(aria2.Requests() - requests, 1);
  EXPECT_EQ(aria2.asksOfFollowed - asked, 1);
}

TEST(Aria2Announcements, MessagesGiveEndsAndNothingElse) {
  struct Case {
    const char* name;
    std::string message;
    std::optional<Aria2End> end;
  };
  const std::string gid = "2089b05ecca3d829";
  const auto Note = [&](const std::string& method) {
    return R"({"jsonrpc":"2.0","method":")" + method + R"(","params":[{"gid":")" + gid + "\"}]}";
  };
  const Case cases[] = {
      {"complete", Note("aria2.onDownloadComplete"), Aria2End::complete},
      {"torrent complete", Note("aria2.onBtDownloadComplete"), Aria2End::complete},
      {"error", Note("aria2.onDownloadError"), Aria2End::error},
      {"stopped", Note("aria2.onDownloadStop"), Aria2End::removed},
      {"start", Note("aria2.onDownloadStart"), std::nullopt},
      {"pause", Note("aria2.onDownloadPause"), std::nullopt},
      {"an answer", R"({"jsonrpc":"2.0","id":"1","result":"OK"})", std::nullopt},
      {"gid not hex", R"({"method":"aria2.onDownloadComplete","params":[{"gid":"../x\u001b"}]})",
       std::nullopt},
      {"gid a number", R"({"method":"aria2.onDownloadComplete","params":[{"gid":12}]})",
       std::nullopt},
      {"no params", R"({"method":"aria2.onDownloadComplete"})", std::nullopt},
      {"deep", std::string(100000, '[') + std::string(100000, ']'), std::nullopt},
      {"not json", "\xff\xfe", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto heard = ReadAnnouncement(c.message);
    EXPECT_EQ(heard.has_value(), c.end.has_value()) << c.name;
    if (heard && c.end) {
      EXPECT_EQ(heard->end, *c.end) << c.name;
      EXPECT_EQ(heard->gid, gid) << c.name;
    }
  }
}

// Frames as a server sends them (unmasked), cut anywhere.
std::string Frame(std::uint8_t opcode, const std::string& payload, bool fin = true) {
  std::string frame(1, static_cast<char>((fin ? 0x80 : 0) | opcode));
  if (payload.size() < 126) {
    frame += static_cast<char>(payload.size());
  } else if (payload.size() < 65536) {
    frame += static_cast<char>(126);
    frame += static_cast<char>(payload.size() >> 8);
    frame += static_cast<char>(payload.size() & 0xff);
  } else {
    frame += static_cast<char>(127);
    for (int shift = 56; shift >= 0; shift -= 8)
      frame += static_cast<char>((payload.size() >> shift) & 0xff);
  }
  return frame + payload;
}

TEST(WebSocketReader, MessagesFromFramesCutAnywhereAndPingsAnswered) {
  std::vector<std::string> messages;
  std::string sent;
  WebSocketReader reader([&](std::string_view text) { messages.emplace_back(text); },
                         [&](const std::uint8_t* data, std::size_t size) -> long {
                           sent.append(reinterpret_cast<const char*>(data), size);
                           return static_cast<long>(size);
                         });
  const std::string big(70000 - 1, 'b');
  const std::string stream = Frame(0x1, "one") + Frame(0x9, "hi") + Frame(0x1, "tw", false) +
                             Frame(0x0, "o") + Frame(0x2, "binary") + Frame(0x1, "three") +
                             Frame(0x1, std::string(300, 'x'));
  for (const char c : stream) ASSERT_TRUE(reader.Feed(std::string_view(&c, 1)));
  EXPECT_EQ(messages, (std::vector<std::string>{"one", "two", "three", std::string(300, 'x')}));
  // A pong, masked as a client must: opcode 0xA with the mask bit and "hi"'s length.
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(sent[0]), 0x8Au);
  EXPECT_EQ(static_cast<unsigned char>(sent[1]), 0x80u | 2u);
  // A message past the cap ends the stream without a message.
  EXPECT_FALSE(reader.Feed(Frame(0x1, big + "xx")));
  EXPECT_EQ(messages.size(), 4u);
  EXPECT_FALSE(reader.Feed(Frame(0x1, "after")));
}

// A real aria2c that keeps 10 results: ends of downloads it forgot are known
// by what it announced, and only those.
TEST(Aria2Follower, EndsHeardPastTheResultLimitOfARealAria2) {
  testing::Aria2Daemon daemon;
  ASSERT_TRUE(daemon.Start({"--max-download-result=10"}));
  Aria2Follower follower({daemon.RpcUrl(), daemon.Secret(), daemon.Directory().string()});
  ASSERT_TRUE(follower.Listen());
  const std::uint64_t epoch = follower.Epoch();
  EXPECT_NE(epoch, 0u);
  // Downloads that fail at once (nothing listens there) end quickest.
  const std::string nowhere =
      "http://127.0.0.1:" + std::to_string(testing::FreeLoopbackPort()) + "/f";
  std::vector<Aria2Followed> rows;
  for (int i = 0; i < 30; ++i) {
    const auto added = follower.Client().AddUri(
        {nowhere + std::to_string(i), "", "", "", "f" + std::to_string(i)});
    ASSERT_TRUE(added.ok()) << added.error;
    rows.push_back({*added.value, false, epoch, {}});
  }
  // Every row ends: in error, either as aria2 still tells it or as heard.
  for (int round = 0; round < 600; ++round) {
    const auto answer = follower.Refresh(rows);
    ASSERT_TRUE(answer.ok()) << answer.error;
    const auto& statuses = *answer.value;
    if (std::all_of(statuses.begin(), statuses.end(),
                    [](const Aria2Status& s) { return s.state == Aria2State::error; }))
      return;
    for (const Aria2Status& s : statuses) ASSERT_NE(s.state, Aria2State::missing) << s.gid;
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].last = statuses[i];
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  FAIL() << "not every download ended\n" << daemon.Log();
}

// Each end heard is told to the watcher as it comes, once, on the listening
// thread; it stays to be looked at until a refresh takes it.
TEST(Aria2Follower, WatcherHearsEachEndAndTheEndStaysUntilTaken) {
  testing::Aria2Daemon daemon;
  ASSERT_TRUE(daemon.Start());
  Aria2Follower follower({daemon.RpcUrl(), daemon.Secret(), daemon.Directory().string()});
  std::mutex mutex;
  std::condition_variable told;
  std::vector<Aria2Announcement> heard;
  follower.WatchEnds([&](const Aria2Announcement& end) {
    // Kept before the watcher is told: a lookup from here finds it.
    EXPECT_EQ(follower.HeardEnd(end.gid), end.end);
    std::lock_guard lock(mutex);
    heard.push_back(end);
    told.notify_all();
  });
  ASSERT_TRUE(follower.Listen());
  const std::string nowhere =
      "http://127.0.0.1:" + std::to_string(testing::FreeLoopbackPort()) + "/f";
  const auto added = follower.Client().AddUri({nowhere, "", "", "", "f"});
  ASSERT_TRUE(added.ok()) << added.error;
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(told.wait_for(lock, testing::Scaled(std::chrono::seconds(20)), [&] {
      return !heard.empty();
    })) << daemon.Log();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].gid, *added.value);
    EXPECT_EQ(heard[0].end, Aria2End::error);
  }
  EXPECT_EQ(follower.HeardEnd(*added.value), Aria2End::error);
  EXPECT_EQ(follower.HeardEnd("00000000000000ff"), std::nullopt);
  // A refresh that sees the download ended takes its end: nothing more to hear.
  const auto answer = follower.Refresh({{*added.value, false, follower.Epoch(), {}}});
  ASSERT_TRUE(answer.ok()) << answer.error;
  EXPECT_EQ(answer.value->at(0).state, Aria2State::error);
  EXPECT_EQ(follower.HeardEnd(*added.value), std::nullopt);
  follower.WatchEnds(nullptr);
}

// An end announced after a refresh saw it already is not kept: over a long
// wait, ends counted once would otherwise pile up. The watcher holds the
// listening thread on the first end heard, so that the other download's end
// is announced only after its status was seen.
TEST(Aria2Follower, EndHeardAfterARefreshSawItIsNotKept) {
  testing::Aria2Daemon daemon;
  ASSERT_TRUE(daemon.Start());
  Aria2Follower follower({daemon.RpcUrl(), daemon.Secret(), daemon.Directory().string()});
  std::mutex mutex;
  std::condition_variable told;
  std::vector<std::string> heard;
  bool go = false;
  follower.WatchEnds([&](const Aria2Announcement& end) {
    std::unique_lock lock(mutex);
    heard.push_back(end.gid);
    told.notify_all();
    told.wait_for(lock, testing::Scaled(std::chrono::seconds(20)), [&] { return go; });
  });
  ASSERT_TRUE(follower.Listen());
  const std::string nowhere =
      "http://127.0.0.1:" + std::to_string(testing::FreeLoopbackPort()) + "/f";
  std::vector<std::string> gids;
  for (const char* name : {"a", "b"}) {
    const auto added = follower.Client().AddUri({nowhere + name, "", "", "", name});
    ASSERT_TRUE(added.ok()) << added.error;
    gids.push_back(*added.value);
  }
  std::string later;
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(told.wait_for(lock, testing::Scaled(std::chrono::seconds(20)),
                              [&] { return !heard.empty(); }))
        << daemon.Log();
    later = heard[0] == gids[0] ? gids[1] : gids[0];
  }
  Aria2State state = Aria2State::waiting;
  for (int round = 0; round < 400 && state != Aria2State::error; ++round) {
    const auto answer = follower.Refresh({{later, false, follower.Epoch(), {}}});
    ASSERT_TRUE(answer.ok()) << answer.error;
    state = answer.value->at(0).state;
    if (state != Aria2State::error) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(state, Aria2State::error) << daemon.Log();
  {
    std::unique_lock lock(mutex);
    go = true;
    told.notify_all();
    ASSERT_TRUE(told.wait_for(lock, testing::Scaled(std::chrono::seconds(20)),
                              [&] { return heard.size() == 2; }))
        << daemon.Log();
    EXPECT_EQ(heard[1], later);
  }
  EXPECT_EQ(follower.HeardEnd(later), std::nullopt);
  follower.WatchEnds(nullptr);
}

// Without a listener since before the hand-off, an end aria2 forgot cannot be
// known, and is said so.
TEST(Aria2Follower, ForgottenDownloadNotHeardIsMissing) {
  testing::LoopbackServer aria2([](const testing::RecordedRequest&, testing::Connection& c) {
    c.Respond(
        200,
        R"({"jsonrpc":"2.0","id":"tessaly","result":[{"code":1,"message":"GID 00000000000000a1 is not found"}]})");
  });
  Aria2Follower follower({aria2.Url("/jsonrpc"), {}, {}});
  Aria2Status before;
  before.gid = "00000000000000a1";
  before.state = Aria2State::active;
  const auto answer = follower.Refresh({{"00000000000000a1", false, 0, before}});
  ASSERT_TRUE(answer.ok()) << answer.error;
  EXPECT_EQ(answer.value->at(0).state, Aria2State::missing);
}

// A row of several parts, one of them followed on again: a part answered in
// one round keeps its answer. Asked again in the next round, a forgotten
// part whose end was heard (and taken) would show as still on its way, and
// the row would wait for ever.
TEST(Aria2Follower, APartsHeardEndSurvivesAnotherPartFollowedOn) {
  const std::string metalink = GidOf(500), forgotten = GidOf(501), again = GidOf(502),
                    last = GidOf(503);
  std::atomic<int> asksOfForgotten{0};
  const auto Complete = [](const std::string& gid, Json followedBy) {
    return Json{{"gid", gid},
                {"status", "complete"},
                {"totalLength", "100"},
                {"completedLength", "100"},
                {"downloadSpeed", "0"},
                {"followedBy", std::move(followedBy)},
                {"files", Json::array({{{"path", "/d/" + gid + ".bin"}}})}};
  };
  testing::LoopbackServer aria2(
      [&](const testing::RecordedRequest& request, testing::Connection& c) {
        if (request.method == "GET") {
          // The WebSocket: aria2 announces that the forgotten part failed.
          c.Send(
              "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
              "Connection: Upgrade\r\n\r\n" +
              Frame(0x1, R"({"jsonrpc":"2.0","method":"aria2.onDownloadError","params":[{"gid":")" +
                             forgotten + "\"}]}"));
          c.Stall(std::chrono::minutes(1));
          return;
        }
        Json results = Json::array();
        ForEachCall(request.body, [&](const std::string& gid, const Json&) {
          if (gid == forgotten) {
            ++asksOfForgotten;
            results.push_back(Json{{"code", 1}, {"message", "GID " + gid + " is not found"}});
          } else if (gid == metalink) {
            results.push_back(Json::array({Complete(gid, Json::array({forgotten, again}))}));
          } else if (gid == again) {
            results.push_back(Json::array({Complete(gid, Json::array({last}))}));
          } else {
            results.push_back(Json::array({Complete(gid, Json::array())}));
          }
        });
        c.Respond(200, Json{{"jsonrpc", "2.0"}, {"id", "tessaly"}, {"result", results}}.dump());
      });
  Aria2Follower follower({aria2.Url("/jsonrpc"), {}, {}});
  ASSERT_TRUE(follower.Listen());
  for (int i = 0; i < 2000 && !follower.HeardEnd(forgotten); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(follower.HeardEnd(forgotten), Aria2End::error);
  const auto answer = follower.Refresh({{metalink, true, follower.Epoch(), {}}});
  ASSERT_TRUE(answer.ok()) << answer.error;
  const Aria2Status& row = answer.value->at(0);
  EXPECT_EQ(row.gid, metalink);
  EXPECT_EQ(row.state, Aria2State::error) << "the failed part decides: the last one completed";
  EXPECT_EQ(asksOfForgotten.load(), 1);
}

}  // namespace
}  // namespace tessaly
