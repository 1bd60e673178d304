// The demo service as a program: tessaly_demo_service [--port N] (default 8765).
// It listens on 127.0.0.1 only and runs until interrupted or terminated.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "demo/demo_service.h"

namespace {

constexpr int kDefaultPort = 8765;
constexpr int kUsageError = 2;

constexpr char kUsage[] =
    "Usage: tessaly-demo-service [--port N]\n"
    "A local stand-in for the file-hosting service, for trying Tessaly and for its tests.\n"
    "It listens on 127.0.0.1 only and runs until interrupted or terminated.\n"
    "\n"
    "  --port N   listen on port N (0 to 65535; 0 takes any free port; default 8765)\n"
    "  --help     show this help and exit\n";

// A port is a whole decimal number from 0 to 65535, nothing around it: a
// mistyped value must not quietly become some other port.
std::optional<int> ParsePort(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > 65535) return std::nullopt;
  }
  return value;
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "demo service: %s (try --help)\n", message.c_str());
  return kUsageError;
}

}  // namespace

int main(int argc, char** argv) {
  int port = kDefaultPort;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    std::optional<std::string_view> portText;
    if (argument == "--help" || argument == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argument == "--port") {
      if (i + 1 >= argc) return UsageError("--port needs a value");
      portText = argv[++i];
    } else if (argument.starts_with("--port=")) {
      portText = argument.substr(std::string_view("--port=").size());
    } else {
      return UsageError("unknown option '" + std::string(argument) + "'");
    }
    const std::optional<int> parsed = ParsePort(*portText);
    if (!parsed)
      return UsageError("bad port '" + std::string(*portText) +
                        "': give a whole number from 0 to 65535");
    port = *parsed;
  }

  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Blocked before any thread starts, so only sigwait below receives them.
  if (pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr) != 0) {
    std::fprintf(stderr, "demo service: cannot block SIGINT and SIGTERM\n");
    return 1;
  }

  tessaly::demo::DemoService service(port);
  if (!service.Start()) {
    std::fprintf(stderr, "demo service: cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  std::printf("demo service: listening on http://%s/ (try http://%s/file/1001)\n",
              service.Host().c_str(), service.Host().c_str());
  std::fflush(stdout);
  int received = 0;
  sigwait(&stopSignals, &received);
  service.Stop();
  return 0;
}
