#include "handoff/aria2_listener.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <random>
#include <utility>

#include "text/ascii_case.h"
#include "text/base64.h"

namespace tessaly {
namespace {

struct WebSocketPlace {
  std::string host;
  std::string port = "80";
  std::string path = "/";
};

// host, port and path of a plain http address; none for any other scheme.
std::optional<WebSocketPlace> PlaceOf(const std::string& rpcUrl) {
  std::string_view rest = rpcUrl;
  constexpr std::string_view kScheme = "http://";
  if (rest.size() >= kScheme.size() && StartsWithIgnoringAsciiCase(rest, kScheme))
    rest.remove_prefix(kScheme.size());
  else if (rest.find("://") != std::string_view::npos)
    return std::nullopt;
  WebSocketPlace place;
  const std::size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  if (slash != std::string_view::npos) place.path = std::string(rest.substr(slash));
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    place.host = std::string(authority.substr(1, close - 1));
    authority.remove_prefix(close + 1);
    if (!authority.empty() && authority.front() == ':') place.port = authority.substr(1);
  } else {
    const std::size_t colon = authority.rfind(':');
    place.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) place.port = authority.substr(colon + 1);
  }
  if (place.host.empty() || place.port.empty() ||
      place.path.find_first_of("\r\n ") != std::string::npos ||
      place.host.find_first_of("\r\n /") != std::string::npos)
    return std::nullopt;
  return place;
}

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

bool WaitFor(int fd, short events, Clock::time_point deadline) {
  pollfd one{fd, events, 0};
  while (true) {
    const int ready = poll(&one, 1, MillisecondsLeft(deadline));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

// A non-blocking socket connected to the place, or -1.
int Connect(const WebSocketPlace& place, Clock::time_point deadline) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(place.host.c_str(), place.port.c_str(), &hints, &found) != 0) return -1;
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, &freeaddrinfo);
  for (const addrinfo* at = found; at != nullptr; at = at->ai_next) {
    Fd fd(socket(at->ai_family, at->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, at->ai_protocol));
    if (fd.get() < 0) continue;
    if (connect(fd.get(), at->ai_addr, at->ai_addrlen) != 0) {
      if (errno != EINPROGRESS || !WaitFor(fd.get(), POLLOUT, deadline)) continue;
      int error = 0;
      socklen_t size = sizeof error;
      if (getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) continue;
    }
    return fd.release();
  }
  return -1;
}

bool SendAll(int fd, std::string_view bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    } else if (sent < 0 && errno == EINTR) {
      continue;
    } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitFor(fd, POLLOUT, deadline)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// 16 random bytes in Base64, as the handshake's key.
std::string HandshakeKey() {
  std::random_device random;
  std::string bytes;
  for (int i = 0; i < 16; ++i) bytes += static_cast<char>(random() & 0xFF);
  return EncodeBase64(bytes);
}

// Sends the upgrade and reads aria2's answer up to its blank line; what came
// after the head (the first frames) goes into `early`. True on 101.
bool Handshake(int fd, const WebSocketPlace& place, Clock::time_point deadline,
               std::string& early) {
  const std::string request = "GET " + place.path + " HTTP/1.1\r\nHost: " + place.host + ":" +
                              place.port +
                              "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                              "Sec-WebSocket-Key: " +
                              HandshakeKey() + "\r\nSec-WebSocket-Version: 13\r\n\r\n";
  if (!SendAll(fd, request, deadline)) return false;
  std::string head;
  constexpr std::size_t kLongestHead = 8 << 10;
  char buffer[2048];
  while (head.find("\r\n\r\n") == std::string::npos) {
    if (head.size() > kLongestHead || !WaitFor(fd, POLLIN, deadline)) return false;
    const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return false;
    head.append(buffer, static_cast<std::size_t>(got));
  }
  const std::size_t end = head.find("\r\n\r\n") + 4;
  early = head.substr(end);
  // "HTTP/1.1 101 Switching Protocols"
  const std::size_t space = head.find(' ');
  return space != std::string::npos && head.compare(space + 1, 4, "101 ") == 0;
}

}  // namespace

Aria2Listener::Aria2Listener(std::string rpcUrl) : rpcUrl_(std::move(rpcUrl)) {}

Aria2Listener::~Aria2Listener() { Stop(); }

bool Aria2Listener::Start(int timeoutSeconds) {
  std::lock_guard lock(startMutex_);
  if (epoch_.load() != 0) return true;
  if (thread_.joinable()) {
    thread_.join();  // a connection that broke
    close(wake_);
    wake_ = -1;
  }
  const auto place = PlaceOf(rpcUrl_);
  if (!place) return false;
  const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
  Fd fd(Connect(*place, deadline));
  if (fd.get() < 0) return false;
  std::string early;
  if (!Handshake(fd.get(), *place, deadline, early)) return false;
  Fd wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (wake.get() < 0) return false;
  wake_ = wake.release();
  epoch_.store(++lastEpoch_);
  try {
    thread_ = std::thread(
        [this, socket = fd.release(), early = std::move(early)] { Listen(socket, early); });
  } catch (...) {
    epoch_.store(0);
    return false;
  }
  return true;
}

void Aria2Listener::Stop() {
  std::lock_guard lock(startMutex_);
  if (!thread_.joinable()) return;
  const std::uint64_t one = 1;
  if (write(wake_, &one, sizeof one) != sizeof one) {
    // The eventfd cannot overflow at one write; nothing else can fail here.
  }
  thread_.join();
  close(wake_);
  wake_ = -1;
  epoch_.store(0);
}

std::uint64_t Aria2Listener::Epoch() const { return epoch_.load(); }

std::optional<Aria2End> Aria2Listener::Take(const std::string& gid) {
  std::lock_guard lock(endsMutex_);
  const auto it = ends_.find(gid);
  if (it == ends_.end()) return std::nullopt;
  const Aria2End end = it->second;
  ends_.erase(it);  // its place in `order_` goes when the cap reaches it
  return end;
}

void Aria2Listener::Drop(const std::string& gid) {
  std::lock_guard lock(endsMutex_);
  if (ends_.erase(gid) != 0 || !dropped_.insert(gid).second) return;
  droppedOrder_.push_back(gid);
  if (droppedOrder_.size() > kMostDropped) {
    dropped_.erase(droppedOrder_.front());
    droppedOrder_.pop_front();
  }
}

std::optional<Aria2End> Aria2Listener::Heard(const std::string& gid) const {
  std::lock_guard lock(endsMutex_);
  const auto it = ends_.find(gid);
  if (it == ends_.end()) return std::nullopt;
  return it->second;
}

void Aria2Listener::Watch(EndWatcher watcher) {
  std::lock_guard lock(watchMutex_);
  watcher_ = std::move(watcher);
}

void Aria2Listener::Keep(const Aria2Announcement& announcement) {
  {
    std::lock_guard lock(endsMutex_);
    // Its end was counted already; its place in `droppedOrder_` goes at the cap.
    if (dropped_.erase(announcement.gid) == 0) Store(announcement);
  }
  // After the store holds it, so that a watcher may look it up.
  std::lock_guard lock(watchMutex_);
  if (watcher_) watcher_(announcement);
}

void Aria2Listener::Store(const Aria2Announcement& announcement) {
  ends_[announcement.gid] = announcement.end;
  order_.push_back(announcement.gid);
  while (order_.size() > kMostKept) {
    ends_.erase(order_.front());
    order_.pop_front();
  }
  // Taken gids still stand in `order_`; once it holds many more than the
  // store, it is rebuilt from what is left.
  if (order_.size() > 1024 && order_.size() > 4 * ends_.size()) {
    std::deque<std::string> left;
    for (std::string& gid : order_)
      if (ends_.count(gid) != 0) left.push_back(std::move(gid));
    order_.swap(left);
  }
}

void Aria2Listener::Listen(int socket, std::string early) {
  Fd fd(socket);
  WebSocketReader reader(
      [this](std::string_view message) {
        if (auto announcement = ReadAnnouncement(message)) Keep(*announcement);
      },
      [&fd](const std::uint8_t* data, std::size_t size) -> long {
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        return SendAll(fd.get(), std::string_view(reinterpret_cast<const char*>(data), size),
                       deadline)
                   ? static_cast<long>(size)
                   : -1;
      });
  bool open = early.empty() || reader.Feed(early);
  char buffer[16 << 10];
  while (open) {
    pollfd both[2] = {{fd.get(), POLLIN, 0}, {wake_, POLLIN, 0}};
    const int ready = poll(both, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (both[1].revents & POLLIN) != 0) break;
    const ssize_t got = recv(fd.get(), buffer, sizeof buffer, 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    open = got > 0 && reader.Feed(std::string_view(buffer, static_cast<std::size_t>(got)));
  }
  epoch_.store(0);
}

}  // namespace tessaly
