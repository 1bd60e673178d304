// The demo service as a program: tessaly_demo_service [--port N] (default 8765).
// It listens on 127.0.0.1 only and runs until interrupted or terminated.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "demo/demo_service.h"

int main(int argc, char** argv) {
  int port = 8765;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--port") port = std::atoi(argv[i + 1]);
  // --delay-ms N: each answer N ms late, as a service across the internet.
  int delayMs = 0;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--delay-ms") delayMs = std::max(0, std::atoi(argv[i + 1]));

  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Blocked before any thread starts, so only sigwait below receives them.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  tessaly::demo::DemoService service(port);
  service.SetAnswerDelay(std::chrono::milliseconds(delayMs));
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
