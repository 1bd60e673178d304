// The demo service as a program: tessaly-demo-service [--port N] [--delay-ms N].
// It listens on 127.0.0.1 only and runs until interrupted or terminated.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "demo/demo_service.h"

namespace {

// Turns the command line into a port and a delay, then runs the service until a stop signal comes.
// Arguments are handled from left to right, so --help or --version ends the run as soon as it is
// reached, and a bad option before it ends the run with status 2. The order of the rest matters:
// the signals are blocked, the delay is set, the service starts, and Stop follows once sigwait
// returns.
constexpr int kDefaultPort = 8765;
constexpr int kUsageError = 2;

constexpr char kUsage[] =
    "Usage: tessaly-demo-service [--port N] [--delay-ms N]\n"
    "A local stand-in for the file-hosting service, for trying Tessaly and for its tests.\n"
    "It listens on 127.0.0.1 only and runs until interrupted or terminated.\n"
    "\n"
    "  --port N       listen on port N (0 to 65535; 0 takes any free port; default 8765)\n"
    "  --delay-ms N   answer every request N ms late, as a service across the internet\n"
    "                 would (0 to 60000; default 0)\n"
    "  --help         show this help and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "Exit status: 0 stopped by SIGINT or SIGTERM, 1 cannot listen, 2 usage error.\n";

// A whole decimal number from 0 to `largest`, nothing around it: a mistyped
// value must not quietly become some other port or delay.
std::optional<int> ParseWhole(std::string_view text, int largest) {
  if (text.empty()) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // The bound is tested after each digit, so the value is at most `largest` before it is
    // multiplied. For a port the biggest number formed is 65535 * 10 + 9 = 655359, far from
    // overflowing an int, however long the text.
    value = value * 10 + (c - '0');
    if (value > largest) return std::nullopt;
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
  int delayMs = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argument == "--version") {
      std::fputs("tessaly-demo-service " TESSALY_VERSION "\n", stdout);
      return 0;
    }
    // Each option takes a value, as "--name N" or "--name=N".
    std::string_view name = argument;
    std::optional<std::string_view> value;
    // "--port=80" splits into "--port" and "80". "--port=" has an empty value, which ParseWhole
    // refuses; the next argument is not taken in its place.
    if (const std::size_t equals = argument.find('='); equals != std::string_view::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
    }
    if (name != "--port" && name != "--delay-ms")
      return UsageError("unknown option '" + std::string(argument) + "'");
    if (!value) {
      if (i + 1 >= argc) return UsageError(std::string(name) + " needs a value");
      // Stepping i keeps the loop from reading the value as an option. Whatever follows is taken,
      // so "--port --help" reports a bad port.
      value = argv[++i];
    }
    if (name == "--port") {
      const std::optional<int> parsed = ParseWhole(*value, 65535);
      if (!parsed)
        return UsageError("bad port '" + std::string(*value) +
                          "': give a whole number from 0 to 65535");
      port = *parsed;
    } else {
      const std::optional<int> parsed = ParseWhole(*value, 60000);
      if (!parsed)
        return UsageError("bad delay '" + std::string(*value) +
                          "': give a whole number of milliseconds from 0 to 60000");
      delayMs = *parsed;
    }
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
  service.SetAnswerDelay(std::chrono::milliseconds(delayMs));
  if (!service.Start()) {
    std::fprintf(stderr, "demo service: cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  std::printf("demo service: listening on http://%s/ (try http://%s/file/1001)\n",
              service.Host().c_str(), service.Host().c_str());
  // Stdout into a pipe is usually buffered in full, and the program now waits in sigwait, so
  // without the flush a reader could miss this line until exit.
  std::fflush(stdout);
  int received = 0;
  // A signal that came during startup is still pending, so this returns at once.
  sigwait(&stopSignals, &received);
  service.Stop();
  return 0;
}
