/*
 * Answers HTTP requests on persistent loopback connections with one fixed body. An acceptor thread
 * hands each accepted socket to a thread of its own, which alternates between reading a request
 * and sending the answer until the peer closes, reading fails or the server stops. The mutex
 * guards the recorded requests, the open sockets and the list of threads, while the flags and the
 * connection count are atomics. Connection threads are joined only in the destructor, which wakes
 * blocked threads by shutting their sockets down.
 */
#include "tests/support/keep_alive_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace tessaly::testing {
namespace {

constexpr std::size_t kLargestRequest = 1 << 20;
// Bounds how long an idle connection thread takes to notice that the server is stopping.
constexpr int kPollMs = 20;

// Reads until `buffer` holds a whole request (head and Content-Length body);
// false on close, error, a request too large, or the server stopping.
bool ReadRequest(int socket, std::string& buffer, const std::atomic<bool>& stopping,
                 RecordedRequest& request, std::size_t& used) {
  char chunk[16384];
  while (!stopping) {
    // The buffer is searched before the socket is read, so a request that arrived together with
    // the previous one is served without waiting for more bytes.
    const std::size_t headEnd = buffer.find("\r\n\r\n");
    if (headEnd != std::string::npos) {
      // The head is parsed again on each pass until the body is complete; without this reset the
      // header lines would pile up.
      request = {};
      std::string_view head(buffer.data(), headEnd);
      const std::size_t firstEnd = head.find("\r\n");
      const std::string_view line = head.substr(0, firstEnd);
      request.method = std::string(line.substr(0, line.find(' ')));
      const std::size_t targetStart = line.find(' ') + 1;
      request.target = std::string(line.substr(targetStart, line.rfind(' ') - targetStart));
      std::string_view rest = firstEnd == std::string_view::npos ? "" : head.substr(firstEnd + 2);
      while (!rest.empty()) {
        const std::size_t end = rest.find("\r\n");
        request.headerLines.emplace_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? "" : rest.substr(end + 2);
      }
      // Without a Content-Length header this converts an empty string to 0, and the request is
      // complete at the end of its head.
      const std::size_t length =
          std::strtoul(request.Header("Content-Length").c_str(), nullptr, 10);
      if (buffer.size() >= headEnd + 4 + length) {
        request.body = buffer.substr(headEnd + 4, length);
        // Tells Serve how much to drop: a head of 60 bytes, the 4-byte separator and a body of 5
        // make 69.
        used = headEnd + 4 + length;
        return true;
      }
    }
    if (buffer.size() > kLargestRequest) return false;
    pollfd ready{socket, POLLIN, 0};
    const int events = poll(&ready, 1, kPollMs);
    if (events < 0) return false;
    if (events == 0) continue;
    const ssize_t got = recv(socket, chunk, sizeof chunk, 0);
    if (got <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(got));
  }
  return false;
}

}  // namespace

KeepAliveServer::KeepAliveServer(std::string answer) : answer_(std::move(answer)) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(listener_, 64);
  socklen_t length = sizeof address;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // The thread starts last, once the listener and port_ are set.
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

KeepAliveServer::~KeepAliveServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (int socket : openSockets_) shutdown(socket, SHUT_RDWR);
  }
  // Shutting the listener down wakes a blocked accept4. The acceptor is joined before connections_
  // is walked, so no thread can be added during the walk. The lock is released by then because
  // each Serve needs it to finish.
  shutdown(listener_, SHUT_RDWR);
  acceptor_.join();
  close(listener_);
  for (std::thread& connection : connections_) connection.join();
}

std::string KeepAliveServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<RecordedRequest> KeepAliveServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void KeepAliveServer::AcceptLoop() {
  while (!stopping_) {
    const int socket = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0) {
      if (stopping_) return;
      continue;
    }
    std::lock_guard lock(mutex_);
    // The destructor may have gone through openSockets_ between accept4 and this lock. This socket
    // would have missed its shutdown, so it is closed here and gets no thread.
    if (stopping_) {
      close(socket);
      return;
    }
    ++accepted_;
    openSockets_.push_back(socket);
    connections_.emplace_back([this, socket] { Serve(socket); });
  }
}

void KeepAliveServer::Serve(int socket) {
  std::string buffer;
  RecordedRequest request;
  std::size_t used = 0;
  while (ReadRequest(socket, buffer, stopping_, request, used)) {
    // Bytes past the request stay in the buffer as the start of the next one.
    buffer.erase(0, used);
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
    if (silent_) continue;
    const std::string response =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
        "Content-Length: " +
        std::to_string(answer_.size()) + "\r\n\r\n" + answer_;
    std::string_view rest = response;
    while (!rest.empty()) {
      const ssize_t sent = send(socket, rest.data(), rest.size(), MSG_NOSIGNAL);
      if (sent <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(sent));
    }
  }
  std::lock_guard lock(mutex_);
  // Removal and close happen under one lock, so the destructor cannot shut down a descriptor
  // number that has already been closed and reused.
  std::erase(openSockets_, socket);
  close(socket);
}

}  // namespace tessaly::testing
