// Serves the files of one folder on a free loopback port, for shell tests
// that need a download host with nothing of a session: prints the port on
// its first line, then serves until killed or until its time is up.
//   folder_server FOLDER SECONDS
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: folder_server FOLDER SECONDS\n");
    return 2;
  }
  const long seconds = std::strtol(argv[2], nullptr, 10);
  if (seconds <= 0) {
    std::fprintf(stderr, "folder_server: SECONDS must be a positive number\n");
    return 2;
  }
  httplib::Server server;
  server.set_tcp_nodelay(true);  // header and body at once, not 40 ms apart
  if (!server.set_mount_point("/", argv[1])) {
    std::fprintf(stderr, "folder_server: %s is no folder\n", argv[1]);
    return 1;
  }
  const int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) {
    std::fprintf(stderr, "folder_server: cannot listen on loopback\n");
    return 1;
  }
  std::printf("%d\n", port);
  std::fflush(stdout);
  std::thread stopper([&server, seconds] {
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    server.stop();
  });
  stopper.detach();
  return server.listen_after_bind() ? 0 : 1;
}
