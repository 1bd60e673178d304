// A 16 MiB body from a loopback server through TimedRequest, against plain
// libcurl writing to memory from the same server. After the timings, the peak
// memory each needs for that body is measured in a child process.
#include <curl/curl.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "bench/ratio_reporter.h"
#include "tests/support/loopback_server.h"
#include "web/timed_request.h"

extern char** environ;

namespace tessaly {
namespace {

constexpr std::size_t kBodySize = 16 << 20;

testing::LoopbackServer& Server() {
  static const std::string body(kBodySize, 'b');
  static testing::LoopbackServer server(
      [](const testing::RecordedRequest&, testing::Connection& connection) {
        connection.Respond(200, body);
      });
  return server;
}

void FetchLargeBody(benchmark::State& state) {
  const std::string url = Server().Url("/large");
  for (auto _ : state) {
    Text address(url);
    benchmark::DoNotOptimize(TimedRequest(address));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kBodySize));
}

struct Sink {
  CURL* easy;
  std::string body;
};

// Reserves the announced length first, as the worker does, so the two compare
// on the transfer and the hand-off alone, not on how often memory is regrown.
std::size_t AppendTo(char* data, std::size_t size, std::size_t count, void* out) {
  auto* sink = static_cast<Sink*>(out);
  if (sink->body.empty()) {
    curl_off_t length = 0;
    curl_easy_getinfo(sink->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length > 0) sink->body.reserve(static_cast<std::size_t>(length));
  }
  sink->body.append(data, size * count);
  return size * count;
}

void Baseline_FetchLargeBody(benchmark::State& state) {
  const std::string url = Server().Url("/large");
  curl_global_init(CURL_GLOBAL_DEFAULT);
  for (auto _ : state) {
    Sink sink{curl_easy_init(), {}};
    curl_easy_setopt(sink.easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(sink.easy, CURLOPT_WRITEFUNCTION, AppendTo);
    curl_easy_setopt(sink.easy, CURLOPT_WRITEDATA, &sink);
    curl_easy_perform(sink.easy);
    curl_easy_cleanup(sink.easy);
    benchmark::DoNotOptimize(sink.body);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kBodySize));
}

TESSALY_BENCHMARK_PAIR(FetchLargeBody, ->Unit(benchmark::kMillisecond)->UseRealTime());

// Runs fetch_peak beside this program and returns its peak over the body size.
double PeakOverBody(const std::string& self, const std::string& mode) {
  const std::string helper = self.substr(0, self.rfind('/') + 1) + "fetch_peak";
  const std::string url = Server().Url("/large");
  std::string command = "'" + helper + "' '" + url + "' " + mode;
  FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return -1;
  long peak = 0;
  std::size_t body = 0;
  const int read = std::fscanf(child, "%ld %zu", &peak, &body);
  pclose(child);
  return read == 2 && body > 0 ? static_cast<double>(peak) / static_cast<double>(body) : -1;
}

TESSALY_RATIO_TARGET(FetchLargeBody, "<= 1.3");

}  // namespace
}  // namespace tessaly

int main(int argc, char** argv) {
  const std::string self = argv[0];
  tessaly::bench::RunWithRatios(argc, argv);
  std::printf("\n%-48s %8s   %s\n", "peak memory over the 16 MiB body", "ratio", "target");
  std::printf("%-48s %8.2f   %s\n", "TimedRequest", tessaly::PeakOverBody(self, ""), "<= 3");
  std::printf("%-48s %8.2f\n", "plain libcurl", tessaly::PeakOverBody(self, "--curl"));
  return 0;
}
