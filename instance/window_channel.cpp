#include "instance/window_channel.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

namespace tessaly {
namespace {

bool PeerIsSameUser(int fd) {
  ucred credentials{};
  socklen_t length = sizeof(credentials);
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
         credentials.uid == ::geteuid();
}

}  // namespace

// One connection: its socket, what it sent so far, and its time limit.
class WindowChannel::Peer : public QObject {
 public:
  Peer(int fd, QObject* parent)
      : QObject(parent), fd_(fd), notifier_(fd, QSocketNotifier::Read, this) {
    patience_.setSingleShot(true);
  }
  ~Peer() override { ::close(fd_); }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  int fd() const { return fd_; }
  QSocketNotifier& notifier() { return notifier_; }
  QTimer& patience() { return patience_; }
  std::string& received() { return received_; }

 private:
  int fd_;
  QSocketNotifier notifier_;
  QTimer patience_;
  std::string received_;
};

WindowChannel::WindowChannel(Taker take, std::chrono::milliseconds patience, QObject* parent)
    : QObject(parent), take_(std::move(take)), patience_(patience) {}

WindowChannel::~WindowChannel() { Close(); }

bool WindowChannel::Listen(ChannelClaim claim) {
  if (claim_ || claim.outcome() != ChannelClaim::Outcome::owned) return false;
  claim_.emplace(std::move(claim));
  listening_ = new QSocketNotifier(claim_->ListeningSocket(), QSocketNotifier::Read, this);
  connect(listening_, &QSocketNotifier::activated, this, &WindowChannel::Accept);
  // Connections made before the window followed the socket are waiting.
  QTimer::singleShot(0, this, &WindowChannel::Accept);
  return true;
}

void WindowChannel::Close() {
  while (!peers_.empty()) End(peers_.front());
  if (listening_ != nullptr) {
    listening_->setEnabled(false);
    delete listening_;
    listening_ = nullptr;
  }
  if (claim_) claim_->Release();
  claim_.reset();
}

void WindowChannel::Accept() {
  if (!claim_) return;
  while (true) {
    const int fd =
        ::accept4(claim_->ListeningSocket(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // nothing more waiting (or no descriptor to spare: next time)
    }
    if (!PeerIsSameUser(fd)) {
      ::close(fd);
      continue;
    }
    if (static_cast<int>(peers_.size()) >= kMostPeers) End(peers_.front());
    auto* peer = new Peer(fd, this);
    peers_.push_back(peer);
    connect(&peer->notifier(), &QSocketNotifier::activated, this, [this, peer] { Receive(peer); });
    connect(&peer->patience(), &QTimer::timeout, this, [this, peer] { End(peer); });
    peer->patience().start(patience_);
  }
}

void WindowChannel::Receive(Peer* peer) {
  char buffer[16384];
  while (true) {
    // Bounded: at most one byte past the longest message is ever kept.
    const std::size_t room = kLongestInstanceMessage + 1 - peer->received().size();
    const ssize_t got = ::recv(peer->fd(), buffer, std::min(room, sizeof(buffer)), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (got <= 0) {
      End(peer);  // gone, or failed
      return;
    }
    peer->received().append(buffer, static_cast<std::size_t>(got));
    const Read<HandOverRequest> request = ReadHandOverRequest(peer->received());
    if (request.status == MessageStatus::incomplete) continue;
    if (request.status == MessageStatus::complete) {
      // Answered once the window has taken every address. The answer is small
      // and the connection's buffer empty, so it goes at once or not at all.
      const std::string answer = HandOverReplyBytes(take_(request.message));
      if (::send(peer->fd(), answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
        // The peer left meanwhile: nobody to tell.
      }
    }
    End(peer);
    return;
  }
}

void WindowChannel::End(Peer* peer) {
  const auto found = std::find(peers_.begin(), peers_.end(), peer);
  if (found == peers_.end()) return;
  peers_.erase(found);
  peer->notifier().setEnabled(false);
  peer->patience().stop();
  // The peer sees the end now, not when the object goes.
  ::shutdown(peer->fd(), SHUT_RDWR);
  // Later: this may run inside the peer's own notifier or timer.
  peer->deleteLater();
}

}  // namespace tessaly
