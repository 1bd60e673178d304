// Handing files to a real aria2 daemon, against plain libcurl POSTs of the
// same JSON to the same daemon in the same run:
// - one file sent: the record built from the store, aria2.addUri answered;
// - one refresh of 100 rows: system.multicall of aria2.tellStatus, its answer
//   read (the baseline parses it with nlohmann into a whole tree).
// The client keeps its connection between calls, and so does the baseline's
// one easy handle. The client is called from a step's own thread, as the
// window and the command line's jobs call it; the "Waiting" pairs call it from
// a thread that is no step, which hands each call to a worker and waits.
// Every download is added paused, so nothing is fetched, and every address is
// the loopback demo service's.
#include <curl/curl.h>

#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "demo/demo_files.h"
#include "demo/demo_service.h"
#include "handoff/aria2_answer.h"
#include "handoff/aria2_client.h"
#include "handoff/handoff_from_store.h"
#include "tests/support/aria2_daemon.h"
#include "web/thread.h"
#include "web/timed_request.h"

namespace tessaly {
namespace {

using Json = nlohmann::json;
constexpr int kRows = 100;

struct Setup {
  testing::Aria2Daemon daemon;
  demo::DemoService service;
  Aria2Endpoint endpoint;
  Text plain;
  Text pageUrl;
  std::vector<std::string> gids;
  bool ready = false;

  Setup() {
    if (!service.Start() || !daemon.Start()) return;
    endpoint = {daemon.RpcUrl(), daemon.Secret(), daemon.Directory().string()};
    const demo::DemoFile& file = demo::DemoFiles().front();
    plain = Text(demo::PlainAddress("http://" + service.Host(), file));
    // The page puts the service's session cookie in the store, as a retrieval does.
    pageUrl = Text("http://" + service.Host() + "/file/" + file.id);
    Text page = pageUrl;
    TimedRequest(page);
    const Aria2Client client(endpoint);
    for (int i = 0; i < kRows; ++i) {
      const auto record = HandoffFromStore(AddressBox::plain, plain, pageUrl);
      const auto gid = record ? client.AddUri(*record, true) : Aria2Answer<std::string>{};
      if (!gid.ok()) return;
      gids.push_back(*gid.value);
    }
    ready = true;
  }

  // What the client sends for the call.
  std::string Request(const std::string& method, Json params) const {
    return Json{{"jsonrpc", "2.0"}, {"id", "tessaly"}, {"method", method}, {"params", params}}
        .dump();
  }
  std::string AddUriJson() const {
    const auto record = *HandoffFromStore(AddressBox::plain, plain, pageUrl);
    Json options = {
        {"referer", record.referer},   {"user-agent", record.userAgent},
        {"out", record.fileName},      {"follow-metalink", "false"},
        {"follow-torrent", "false"},   {"header", Json::array({"Cookie: " + record.cookies})},
        {"dir", endpoint.downloadDir}, {"pause", "true"}};
    return Request("aria2.addUri", Json::array({"token:" + endpoint.secret,
                                                Json::array({record.address}), options}));
  }
  std::string MulticallJson() const {
    const Json keys = {"gid",           "status",       "totalLength", "completedLength",
                       "downloadSpeed", "errorMessage", "files"};
    Json calls = Json::array();
    for (const std::string& gid : gids)
      calls.push_back({{"methodName", "aria2.tellStatus"},
                       {"params", Json::array({"token:" + endpoint.secret, gid, keys})}});
    return Request("system.multicall", Json::array({calls}));
  }
};

Setup& TheSetup() {
  static Setup* setup = new Setup();
  return *setup;
}

std::size_t Append(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// One POST on the handle given, which keeps its connection for the next.
std::string Post(CURL* easy, const std::string& url, const std::string& json) {
  std::string answer;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_POSTFIELDS, json.c_str());
  curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(json.size()));
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Append);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &answer);
  curl_easy_perform(easy);
  curl_slist_free_all(headers);
  return answer;
}

// One POST on a fresh handle.
std::string Post(const std::string& url, const std::string& json) {
  CURL* easy = curl_easy_init();
  std::string answer = Post(easy, url, json);
  curl_easy_cleanup(easy);
  return answer;
}

// Runs the benchmark's loop on a step's own thread and waits for it.
template <typename Loop>
void OnStep(benchmark::State& state, Loop loop) {
  std::promise<void> done;
  if (!StartThread([&] {
        loop();
        done.set_value();
      }))
    return state.SkipWithError("no step thread");
  done.get_future().wait();
}

// Each added download is removed again outside the timing, so the daemon's
// queue stays the same size for both.
void Forget(const Setup& setup, const std::string& gid) {
  Post(setup.endpoint.rpcUrl,
       setup.Request("aria2.forceRemove", Json::array({"token:" + setup.endpoint.secret, gid})));
  Post(setup.endpoint.rpcUrl, setup.Request("aria2.removeDownloadResult",
                                            Json::array({"token:" + setup.endpoint.secret, gid})));
}

void SendFiles(benchmark::State& state) {
  Setup& setup = TheSetup();
  const Aria2Client client(setup.endpoint);
  for (auto _ : state) {
    const auto record = HandoffFromStore(AddressBox::plain, setup.plain, setup.pageUrl);
    const auto gid = client.AddUri(*record, true);
    state.PauseTiming();
    if (!gid.ok())
      state.SkipWithError(gid.error.c_str());
    else
      Forget(setup, *gid.value);
    state.ResumeTiming();
  }
}

void SendOneFile(benchmark::State& state) {
  if (!TheSetup().ready) return state.SkipWithError("aria2c or the demo service did not start");
  OnStep(state, [&] { SendFiles(state); });
}

void SendOneFileWaiting(benchmark::State& state) {
  if (!TheSetup().ready) return state.SkipWithError("aria2c or the demo service did not start");
  SendFiles(state);
}

void Baseline_SendOneFile(benchmark::State& state) {
  Setup& setup = TheSetup();
  if (!setup.ready) return state.SkipWithError("aria2c or the demo service did not start");
  const std::string json = setup.AddUriJson();
  CURL* easy = curl_easy_init();
  for (auto _ : state) {
    const std::string answer = Post(easy, setup.endpoint.rpcUrl, json);
    const Json parsed = Json::parse(answer, nullptr, false);
    state.PauseTiming();
    if (!parsed.is_object() || !parsed.contains("result"))
      state.SkipWithError("addUri was not answered");
    else
      Forget(setup, parsed["result"].get<std::string>());
    state.ResumeTiming();
  }
  curl_easy_cleanup(easy);
}

void Baseline_SendOneFileWaiting(benchmark::State& state) { Baseline_SendOneFile(state); }

void RefreshRows(benchmark::State& state) {
  Setup& setup = TheSetup();
  const Aria2Client client(setup.endpoint);
  // Names asked for every row, as the baseline's calls ask for the files.
  std::vector<Aria2StatusAsk> asks;
  for (const std::string& gid : setup.gids) asks.push_back({gid, true});
  for (auto _ : state) {
    const auto rows = client.TellStatuses(asks);
    if (!rows.ok() || rows.value->size() != kRows) state.SkipWithError("tellStatus failed");
  }
}

void RefreshHundredRows(benchmark::State& state) {
  if (!TheSetup().ready) return state.SkipWithError("aria2c or the demo service did not start");
  OnStep(state, [&] { RefreshRows(state); });
}

void RefreshHundredRowsWaiting(benchmark::State& state) {
  if (!TheSetup().ready) return state.SkipWithError("aria2c or the demo service did not start");
  RefreshRows(state);
}

void Baseline_RefreshHundredRows(benchmark::State& state) {
  Setup& setup = TheSetup();
  if (!setup.ready) return state.SkipWithError("aria2c or the demo service did not start");
  const std::string json = setup.MulticallJson();
  CURL* easy = curl_easy_init();
  for (auto _ : state) {
    const Json parsed = Json::parse(Post(easy, setup.endpoint.rpcUrl, json), nullptr, false);
    if (!parsed.is_object() || !parsed["result"].is_array() || parsed["result"].size() != kRows)
      state.SkipWithError("tellStatus failed");
  }
  curl_easy_cleanup(easy);
}

void Baseline_RefreshHundredRowsWaiting(benchmark::State& state) {
  Baseline_RefreshHundredRows(state);
}

// Reading one answer of 100 rows, without the network: the client's reader
// against nlohmann's whole tree.
void ReadHundredRows(benchmark::State& state) {
  Setup& setup = TheSetup();
  if (!setup.ready) return state.SkipWithError("aria2c or the demo service did not start");
  const std::string body = Post(setup.endpoint.rpcUrl, setup.MulticallJson());
  const std::vector<std::string> secrets = {setup.endpoint.secret};
  for (auto _ : state) benchmark::DoNotOptimize(ParseTellStatusAnswer(body, setup.gids, secrets));
}

void Baseline_ReadHundredRows(benchmark::State& state) {
  Setup& setup = TheSetup();
  if (!setup.ready) return state.SkipWithError("aria2c or the demo service did not start");
  const std::string body = Post(setup.endpoint.rpcUrl, setup.MulticallJson());
  for (auto _ : state) benchmark::DoNotOptimize(Json::parse(body, nullptr, false));
}

TESSALY_BENCHMARK_PAIR(SendOneFile, ->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0));
TESSALY_BENCHMARK_PAIR(
    RefreshHundredRows, ->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0));
TESSALY_BENCHMARK_PAIR(
    SendOneFileWaiting, ->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0));
TESSALY_BENCHMARK_PAIR(
    RefreshHundredRowsWaiting, ->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0));
TESSALY_BENCHMARK_PAIR(ReadHundredRows, ->Unit(benchmark::kMicrosecond)->MinTime(0.5));

TESSALY_RATIO_TARGET(SendOneFile, "<= 1.3");
TESSALY_RATIO_TARGET(RefreshHundredRows, "<= 1.3");

}  // namespace
}  // namespace tessaly

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const int status = tessaly::bench::RunWithRatios(argc, argv);
  delete &tessaly::TheSetup();  // aria2c stopped by its process id
  return status;
}
