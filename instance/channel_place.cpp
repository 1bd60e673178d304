#include "instance/channel_place.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace tessaly {
namespace {

constexpr char kSocketPrefix[] = "tessaly-window-";
constexpr char kLockSuffix[] = ".lock";
constexpr int kConnectMs = 500;
constexpr int kWriteMs = 2000;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

bool WaitFor(int fd, short events, int milliseconds) {
  pollfd entry{fd, events, 0};
  int ready = 0;
  do {
    ready = ::poll(&entry, 1, milliseconds);
  } while (ready < 0 && errno == EINTR);
  return ready == 1 && (entry.revents & (events | POLLHUP | POLLERR)) != 0;
}

bool AddressOf(const std::string& path, sockaddr_un& address) {
  address = {};
  if (path.empty() || path.size() >= sizeof(address.sun_path)) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

// A connected socket to a process of the same user at the path, or -1.
int ConnectToSameUser(const std::string& path) {
  sockaddr_un address{};
  if (!AddressOf(path, address)) return -1;
  Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (socket.get() < 0) return -1;
  // Non-blocking: a window that hangs with its queue full must not hang the
  // process handing over.
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    if (errno != EINPROGRESS && errno != EAGAIN) return -1;
    if (!WaitFor(socket.get(), POLLOUT, kConnectMs)) return -1;
    int error = 0;
    socklen_t length = sizeof(error);
    if (::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
      return -1;
  }
  // The address goes to no other user's process, even one that took the path.
  ucred peer{};
  socklen_t length = sizeof(peer);
  if (::getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
      peer.uid != ::geteuid())
    return -1;
  return socket.Release();
}

bool SendAll(int fd, std::string_view bytes) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kWriteMs);
  while (!bytes.empty()) {
    const ssize_t written = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitFor(fd, POLLOUT, MillisecondsLeft(deadline))) return false;
    } else {
      return false;
    }
  }
  return true;
}

// The user's home, for the fallback place: the environment's when it names
// one, else the password database's.
std::string Home() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  const passwd* entry = ::getpwuid(::geteuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

// Makes the folder with mode 0700 unless it is there; true when it is there.
bool MadeOrThere(const std::string& folder) {
  return ::mkdir(folder.c_str(), S_IRWXU) == 0 || errno == EEXIST;
}

bool IsUsersAloneSocket(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return false;
  return S_ISSOCK(status.st_mode) && status.st_uid == ::geteuid() &&
         (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

}  // namespace

bool IsPrivateFolder(const std::string& folder) {
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0) return false;
  return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
         (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

std::string SessionTag() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* x11 = std::getenv("DISPLAY");
  std::string session;
  if (wayland != nullptr && wayland[0] != '\0') {
    session = std::string("wayland-") + wayland;
  } else if (x11 != nullptr && x11[0] != '\0') {
    session = std::string("x11-") + x11;
  } else {
    // No display of its own (offscreen, tests): one channel for them all.
    return "none";
  }
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string tag;
  for (const char byte : session) {
    const auto value = static_cast<unsigned char>(byte);
    if ((value >= 'a' && value <= 'z') || (value >= 'A' && value <= 'Z') ||
        (value >= '0' && value <= '9') || value == '.' || value == '-') {
      tag += byte;
    } else {
      tag += '_';
      tag += kHex[value >> 4];
      tag += kHex[value & 0xF];
    }
  }
  return tag;
}

std::optional<std::string> ChannelPath() {
  const std::string name = kSocketPrefix + SessionTag();
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/' && IsPrivateFolder(runtime))
    return std::string(runtime) + "/" + name;
  // No runtime folder of the user's own: a folder in the user's home, where
  // no other user can make anything first. One of theirs fails the check.
  const std::string home = Home();
  if (home.empty()) return std::nullopt;
  const std::string cache = home + "/.cache";
  const std::string folder = cache + "/tessaly";
  if (!MadeOrThere(cache) || !MadeOrThere(folder) || !IsPrivateFolder(folder)) return std::nullopt;
  return folder + "/" + name;
}

ChannelClaim ChannelClaim::Take(const std::string& path) {
  ChannelClaim claim;
  sockaddr_un address{};
  if (!AddressOf(path, address)) return claim;
  const std::string lockPath = path + kLockSuffix;
  Descriptor lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY,
                         S_IRUSR | S_IWUSR));
  if (lock.get() < 0) return claim;
  struct stat status {};
  if (::fstat(lock.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid())
    return claim;
  int locked = 0;
  do {
    locked = ::flock(lock.get(), LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    if (errno == EWOULDBLOCK) claim.outcome_ = Outcome::taken;
    return claim;
  }
  // The lock is this process's: any socket file at the path is a window's
  // that ended without removing it.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return claim;
  Descriptor listening(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (listening.get() < 0) return claim;
  // Linux makes the file with the socket's own mode (less the umask): the
  // user's alone from the start, without touching the process's umask.
  if (::fchmod(listening.get(), S_IRUSR | S_IWUSR) != 0 ||
      ::bind(listening.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    return claim;
  if (::listen(listening.get(), SOMAXCONN) != 0 || ::lstat(path.c_str(), &status) != 0 ||
      !IsUsersAloneSocket(path)) {
    ::unlink(path.c_str());
    return claim;
  }
  claim.outcome_ = Outcome::owned;
  claim.path_ = path;
  claim.device_ = status.st_dev;
  claim.inode_ = status.st_ino;
  claim.lock_ = lock.Release();
  claim.listening_ = listening.Release();
  return claim;
}

ChannelClaim::ChannelClaim(ChannelClaim&& other) noexcept { *this = std::move(other); }

ChannelClaim& ChannelClaim::operator=(ChannelClaim&& other) noexcept {
  if (this != &other) {
    Release();
    outcome_ = other.outcome_;
    path_ = std::move(other.path_);
    device_ = other.device_;
    inode_ = other.inode_;
    lock_ = std::exchange(other.lock_, -1);
    listening_ = std::exchange(other.listening_, -1);
  }
  return *this;
}

ChannelClaim::~ChannelClaim() { Release(); }

void ChannelClaim::Release() {
  if (listening_ >= 0) {
    ::close(std::exchange(listening_, -1));
    struct stat status {};
    if (::lstat(path_.c_str(), &status) == 0 && status.st_dev == device_ && status.st_ino == inode_)
      ::unlink(path_.c_str());
  }
  // Last: until here no other window may make a socket at the path.
  if (lock_ >= 0) ::close(std::exchange(lock_, -1));
}

HandOverResult HandToOpenWindow(const std::string& path, const HandOverRequest& request,
                                std::chrono::milliseconds patience) {
  HandOverResult result;
  Descriptor socket(ConnectToSameUser(path));
  if (socket.get() < 0 || !SendAll(socket.get(), HandOverRequestBytes(request))) return result;
  const Clock::time_point deadline = Clock::now() + patience;
  std::string received;
  char buffer[4096];
  while (true) {
    const ssize_t got = ::recv(socket.get(), buffer, sizeof(buffer), MSG_DONTWAIT);
    if (got > 0) {
      received.append(buffer, static_cast<std::size_t>(got));
      Read<HandOverReply> reply = ReadHandOverReply(received);
      if (reply.status == MessageStatus::incomplete) continue;
      if (reply.status == MessageStatus::refused ||
          reply.message.answers.size() != request.addresses.size()) {
        result.outcome = HandOver::noAnswer;
        return result;
      }
      result.reply = std::move(reply.message);
      result.outcome = HandOver::acknowledged;
      for (const AddressAnswer& answer : result.reply.answers)
        if (!answer.taken) result.outcome = HandOver::refused;
      return result;
    }
    if (got == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
      // The window closed the connection unanswered: it was going away.
      return result;
    }
    if (errno == EINTR) continue;
    if (MillisecondsLeft(deadline) == 0 ||
        !WaitFor(socket.get(), POLLIN, MillisecondsLeft(deadline))) {
      result.outcome = HandOver::noAnswer;
      return result;
    }
  }
}

HandOverRequest RequestFromStart(const std::vector<std::string>& addresses) {
  HandOverRequest request;
  for (const char* variable : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
    const char* token = std::getenv(variable);
    if (token != nullptr && IsActivationToken(token)) {
      request.activationToken = token;
      break;
    }
  }
  request.addresses = addresses;
  return request;
}

}  // namespace tessaly
