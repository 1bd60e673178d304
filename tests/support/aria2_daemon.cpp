/*
 * Launches aria2c as a child process with its RPC port on loopback and holds the caller until a
 * TCP connect to that port succeeds. Start borrows a port number from the kernel, puts it and a
 * new secret on the command line, then polls. It also sets the port and secret that RpcUrl and
 * Secret hand out, so those are of use only after Start has returned true. The child's output
 * collects in the work folder, where Log reads it back.
 */
#include "tests/support/aria2_daemon.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "tests/support/time_scale.h"

namespace tessaly::testing {

bool AcceptsOnLoopback(int port) {
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  if (probe < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected =
      connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(probe);
  return connected;
}

int FreeLoopbackPort() {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  if (listener < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  // The port in address is still zero, which asks the kernel to pick a free one; getsockname then
  // reads the choice back. If either call fails, port stays 0, which Start takes as no port.
  if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  close(listener);
  return port;
}

std::string RandomHex(std::size_t length) {
  std::random_device random;
  std::string out;
  // A hex digit carries 4 bits, so the 32 digits Start asks for make a 128-bit secret.
  for (std::size_t i = 0; i < length; ++i) out += "0123456789abcdef"[random() % 16];
  return out;
}

bool Aria2Daemon::Start(const std::vector<std::string>& extraOptions) {
  if (downloads_.Path().empty() || work_.Path().empty()) return false;
  secret_ = RandomHex(32);
  // Another program may take a free port before aria2c does: try a few.
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = FreeLoopbackPort();
    // A failed pick still uses up one of the five attempts.
    if (port_ == 0) continue;
    std::vector<std::string> argv = {
        "aria2c", "--no-conf=true", "--enable-rpc=true", "--rpc-listen-all=false",
        "--rpc-listen-port=" + std::to_string(port_), "--rpc-secret=" + secret_,
        "--dir=" + downloads_.Path().string(), "--disable-ipv6=true", "--file-allocation=none",
        "--max-tries=1", "--connect-timeout=5", "--timeout=10", "--console-log-level=warn",
        "--summary-interval=0",
        // Ends with the test, however the test ends.
        "--stop-with-process=" + std::to_string(getpid()), "--show-console-readout=false",
        "--check-certificate=true"};
    argv.insert(argv.end(), extraOptions.begin(), extraOptions.end());
    // HOME points into the test's folder: no user's aria2 settings or
    // session files are read or written.
    std::vector<std::string> environment = {"HOME=" + work_.Path().string(),
                                            "PATH=/usr/local/bin:/usr/bin:/bin"};
    // Assigning over process_ stops the child it held before. The log is opened for appending, so
    // output from successive attempts ends up in the same file.
    process_ = ChildProcess(
        argv, {.environment = environment, .outputFile = (work_.Path() / "aria2c.log").string()});
    if (!process_.Started()) return false;
    const auto deadline = std::chrono::steady_clock::now() + Scaled(std::chrono::seconds(10));
    // An aria2c that exits early, for instance because its port was taken, ends this loop before
    // the deadline, and the next attempt picks another port.
    while (std::chrono::steady_clock::now() < deadline && process_.Running()) {
      if (AcceptsOnLoopback(port_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    process_.Stop();
  }
  return false;
}

void Aria2Daemon::Kill() {
  process_.Signal(SIGKILL);
  // Waiting reaps the child and stores its status, so the later Stop in the destructor finds
  // nothing left to do.
  process_.Wait(Scaled(std::chrono::seconds(5)));
}

std::string Aria2Daemon::Log() const {
  std::ifstream log(work_.Path() / "aria2c.log");
  std::stringstream text;
  text << log.rdbuf();
  return text.str();
}

}  // namespace tessaly::testing
