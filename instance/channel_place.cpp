#include "instance/channel_place.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "instance/instance_message.h"

namespace tessaly {
namespace {

constexpr char kSocketName[] = "tessaly-window";
constexpr int kConnectMs = 500;
constexpr int kWriteMs = 500;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

bool WaitFor(int fd, short events, int milliseconds) {
  pollfd entry{fd, events, 0};
  int ready = 0;
  do {
    ready = ::poll(&entry, 1, milliseconds);
  } while (ready < 0 && errno == EINTR);
  return ready == 1 && (entry.revents & events) != 0;
}

// A connected socket to a process of the same user at the path, or -1.
int ConnectToSameUser(const std::string& path) {
  sockaddr_un address{};
  if (path.empty() || path.size() >= sizeof(address.sun_path)) return -1;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  Descriptor socket(fd);
  // Non-blocking: a window that hangs with its queue full must not hang the
  // process handing over.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    if (errno != EINPROGRESS && errno != EAGAIN) return -1;
    if (!WaitFor(fd, POLLOUT, kConnectMs)) return -1;
    int error = 0;
    socklen_t length = sizeof(error);
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return -1;
  }
  // The address goes to no other user's process, even one that took the path.
  ucred peer{};
  socklen_t length = sizeof(peer);
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::geteuid())
    return -1;
  return socket.Release();
}

}  // namespace

bool IsPrivateFolder(const std::string& folder) {
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0) return false;
  return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
         (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

std::optional<std::string> ChannelPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/' && IsPrivateFolder(runtime))
    return std::string(runtime) + "/" + kSocketName;
  // No runtime folder of the user's own: one made for the user, which an
  // earlier start may have made. Another user's folder of that name fails the
  // check and is never used.
  const std::string folder = "/tmp/tessaly-" + std::to_string(::geteuid());
  if (::mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST) return std::nullopt;
  if (!IsPrivateFolder(folder)) return std::nullopt;
  return folder + "/" + kSocketName;
}

bool SomeoneListens(const std::string& path) {
  const int fd = ConnectToSameUser(path);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

HandOver HandToOpenWindow(const std::string& path, std::string_view address) {
  const int fd = ConnectToSameUser(path);
  if (fd < 0) return HandOver::noWindow;
  Descriptor socket(fd);
  const std::string message = InstanceMessageFor(address);
  std::size_t sent = 0;
  while (sent < message.size()) {
    const ssize_t written =
        ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (written > 0) {
      sent += static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitFor(fd, POLLOUT, kWriteMs)) return HandOver::noWindow;
    } else {
      return HandOver::noWindow;
    }
  }
  return HandOver::delivered;
}

}  // namespace tessaly
