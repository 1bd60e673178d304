/*
 * Runs one accept thread and one thread per connection. A connection thread reads a head, then a
 * body as long as Content-Length says, records the request and calls the test's handler, which
 * answers through a Connection. mutex_ guards the request log, the socket list and the thread
 * list; the stop flag is atomic, so the polling loops read it without the lock. The destructor
 * sets that flag, wakes the waiting threads and joins them, so a handler can still be running
 * until the destructor returns.
 */
#include "tests/support/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace tessaly::testing {
namespace {

// ReadInto multiplies this by 128, so the limit in force is 128 MiB for head and body together.
constexpr std::size_t kLargestHead = 1 << 20;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// A reader looks at the stop flag again after each poll, so this bounds how late it notices.
constexpr int kPollMs = 20;
constexpr auto kLongestSilence = std::chrono::seconds(10);

// The request line and header lines of a head, without its blank line.
RecordedRequest ParsedHead(std::string_view head) {
  RecordedRequest request;
  const std::size_t firstEnd = head.find("\r\n");
  const std::string_view requestLine = head.substr(0, firstEnd);
  request.method = std::string(requestLine.substr(0, requestLine.find(' ')));
  // For "GET /a HTTP/1.1" the first space is at 3 and the last at 6, so the target starts at 4, is
  // 2 long and reads "/a".
  const std::size_t targetStart = requestLine.find(' ') + 1;
  request.target =
      std::string(requestLine.substr(targetStart, requestLine.rfind(' ') - targetStart));
  std::string_view rest = firstEnd == std::string_view::npos ? "" : head.substr(firstEnd + 2);
  while (!rest.empty()) {
    const std::size_t end = rest.find("\r\n");
    request.headerLines.emplace_back(rest.substr(0, end));
    rest = end == std::string_view::npos ? "" : rest.substr(end + 2);
  }
  return request;
}

}  // namespace

std::string RecordedRequest::Header(std::string_view name) const {
  for (const std::string& line : headerLines) {
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos &&
        EqualsIgnoringCase(std::string_view(line).substr(0, colon), name)) {
      std::size_t start = colon + 1;
      while (start < line.size() && line[start] == ' ') ++start;
      return line.substr(start);
    }
  }
  return {};
}

bool RecordedRequest::HasHeader(std::string_view name) const {
  return std::any_of(headerLines.begin(), headerLines.end(), [name](const std::string& line) {
    const std::size_t colon = line.find(':');
    return colon != std::string::npos &&
           EqualsIgnoringCase(std::string_view(line).substr(0, colon), name);
  });
}

bool Connection::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a closed
    // peer into an error; SIGPIPE would end the whole test program.
    const ssize_t sent = send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

bool Connection::Respond(int status, std::string_view body, std::string_view extraHeaders) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " Answer\r\n";
  head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  head += extraHeaders;
  // The empty line that ends the head comes from here, so extraHeaders must not bring its own.
  head += server_.keepAlive_ ? "\r\n" : "Connection: close\r\n\r\n";
  return Send(head) && Send(body);
}

void Connection::Stall(std::chrono::milliseconds longest) {
  std::unique_lock lock(server_.mutex_);
  // The destructor sets the flag under this same mutex, so its wake-up cannot fall between the
  // check and the wait.
  server_.stopped_.wait_for(lock, longest, [this] { return server_.stopping_.load(); });
}

bool Connection::WaitForPeerClose(std::chrono::milliseconds longest) {
  const auto deadline = std::chrono::steady_clock::now() + longest;
  char discard[4096];
  while (!server_.ShuttingDown() && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{socket_, POLLIN, 0};
    const int events = poll(&ready, 1, 20);
    if (events < 0) return false;
    if (events == 0) continue;
    const ssize_t got = recv(socket_, discard, sizeof discard, 0);
    if (got == 0) return true;
    // A client that closes with unread data resets the connection, which counts as closing too.
    if (got < 0) return errno == ECONNRESET;
  }
  return false;
}

LoopbackServer::LoopbackServer(Handler handler, Connections connections)
    : handler_(std::move(handler)), keepAlive_(connections == Connections::keptAlive) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free one; getsockname below reads back which.
  address.sin_port = 0;
  bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(listener_, 64);
  socklen_t length = sizeof address;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

LoopbackServer::~LoopbackServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // shutdown wakes a thread blocked on the socket but leaves the descriptor open; Serve closes
    // it.
    for (int socket : openSockets_) shutdown(socket, SHUT_RDWR);
  }
  stopped_.notify_all();
  shutdown(listener_, SHUT_RDWR);
  // Only the acceptor adds to connections_, so once it has ended the list can be walked without
  // the lock.
  acceptor_.join();
  close(listener_);
  for (std::thread& connection : connections_) connection.join();
}

std::string LoopbackServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<RecordedRequest> LoopbackServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void LoopbackServer::AcceptLoop() {
  while (!stopping_) {
    const int socket = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0) {
      if (stopping_) return;
      continue;
    }
    std::lock_guard lock(mutex_);
    // Checked again under the lock: a socket that passes is in openSockets_ before the destructor
    // walks that list, while one added after the walk would miss its shutdown.
    if (stopping_) {
      close(socket);
      return;
    }
    // Answers are written in pieces (head, then body); without this each
    // piece after the first waits for the client's delayed acknowledgement.
    // A socket that refuses it only answers slower.
    const int yes = 1;
    static_cast<void>(setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes));
    ++accepted_;
    openSockets_.push_back(socket);
    connections_.emplace_back([this, socket] { Serve(socket); });
  }
}

bool LoopbackServer::ReadInto(int socket, std::string& buffer, const std::function<bool()>& enough,
                              bool waitForEver) const {
  char chunk[16384];
  auto silentSince = std::chrono::steady_clock::now();
  // Tested before reading, since an earlier read may already have brought the body or the next
  // request.
  while (!enough()) {
    if (stopping_) return false;
    if (!waitForEver && std::chrono::steady_clock::now() - silentSince > kLongestSilence)
      return false;
    pollfd ready{socket, POLLIN, 0};
    const int events = poll(&ready, 1, kPollMs);
    if (events < 0) return false;
    if (events == 0) continue;
    const ssize_t got = recv(socket, chunk, sizeof chunk, 0);
    if (got <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(got));
    if (buffer.size() > kLargestHead * 128) return false;
    silentSince = std::chrono::steady_clock::now();
  }
  return true;
}

void LoopbackServer::Serve(int socket) {
  std::string buffer;
  Connection connection(socket, *this);
  bool first = true;
  do {
    // A kept connection waits for its next request as long as the client keeps it.
    const bool waitForEver = keepAlive_ && !first;
    first = false;
    if (!ReadInto(
            socket, buffer, [&] { return buffer.find("\r\n\r\n") != std::string::npos; },
            waitForEver))
      break;
    const std::size_t headEnd = buffer.find("\r\n\r\n");
    RecordedRequest request = ParsedHead(std::string_view(buffer).substr(0, headEnd));
    // Without the header this parses "" and gives 0, so the request has no body.
    const std::size_t length = std::strtoul(request.Header("Content-Length").c_str(), nullptr, 10);
    const std::size_t bodyStart = headEnd + 4;
    if (!ReadInto(
            socket, buffer, [&] { return buffer.size() >= bodyStart + length; }, false))
      break;
    request.body = buffer.substr(bodyStart, length);
    // What follows the body belongs to the next request and stays in the buffer.
    buffer.erase(0, bodyStart + length);
    {
      std::lock_guard lock(mutex_);
      // Recorded before the handler answers, so a client holding its answer finds the request in
      // Requests().
      requests_.push_back(request);
    }
    handler_(request, connection);
  } while (keepAlive_ && !stopping_);
  // Removal and close share one lock; otherwise the destructor could shut down a number the system
  // had already given to another descriptor.
  std::lock_guard lock(mutex_);
  std::erase(openSockets_, socket);
  close(socket);
}

std::string CookiesOfLastRequest(const LoopbackServer& server) {
  const auto requests = server.Requests();
  if (requests.empty()) return "<none>";
  std::string cookies;
  for (const std::string& line : requests.back().headerLines)
    if (line.rfind("Cookie: ", 0) == 0) cookies += (cookies.empty() ? "" : "; ") + line.substr(8);
  return cookies;
}

}  // namespace tessaly::testing
