#include "instance/window_channel.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "instance/channel_place.h"
#include "instance/instance_message.h"

namespace tessaly {
namespace {

bool IsUsersAloneSocket(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return false;
  return S_ISSOCK(status.st_mode) && status.st_uid == ::geteuid() &&
         (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

bool PeerIsSameUser(const QLocalSocket& peer) {
  ucred credentials{};
  socklen_t length = sizeof(credentials);
  const auto fd = static_cast<int>(peer.socketDescriptor());
  return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
         credentials.uid == ::geteuid();
}

}  // namespace

WindowChannel::WindowChannel(std::function<void(const std::string&)> take,
                             std::chrono::milliseconds patience, QObject* parent)
    : QObject(parent),
      take_(std::move(take)),
      patience_(patience),
      server_(new QLocalServer(this)) {
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &WindowChannel::Accept);
}

WindowChannel::~WindowChannel() = default;

bool WindowChannel::Listen(const std::string& path) {
  const QString name = QString::fromStdString(path);
  // Asked before listening: with access options, Qt makes the socket aside and
  // renames it into place, over a file a running window listens on. A window
  // that was killed leaves its file behind, which nobody answers on.
  if (SomeoneListens(path)) return false;
  if (!server_->listen(name)) {
    if (server_->serverError() != QAbstractSocket::AddressInUseError) return false;
    if (!QLocalServer::removeServer(name) || !server_->listen(name)) return false;
  }
  if (!IsUsersAloneSocket(path)) {
    Close();
    return false;
  }
  return true;
}

void WindowChannel::Close() {
  server_->close();  // removes the socket file
}

void WindowChannel::Accept() {
  while (QLocalSocket* peer = server_->nextPendingConnection()) {
    if (!PeerIsSameUser(*peer)) {
      peer->abort();
      peer->deleteLater();
      continue;
    }
    if (static_cast<int>(peers_.size()) >= kMostPeers) {
      QLocalSocket* oldest = peers_.front();
      peers_.pop_front();
      oldest->abort();
      oldest->deleteLater();
    }
    Follow(peer);
  }
}

void WindowChannel::Follow(QLocalSocket* peer) {
  peers_.push_back(peer);
  // Bounded: at most one byte past the longest message is ever kept.
  auto received = std::make_shared<std::string>();
  auto* patience = new QTimer(peer);
  patience->setSingleShot(true);
  // Ends the connection once, whichever comes first: the message, the time
  // limit, or the peer leaving (abort() reports a disconnection itself).
  auto ended = std::make_shared<bool>(false);
  const auto end = [peer, ended] {
    if (*ended) return;
    *ended = true;
    peer->abort();
    peer->deleteLater();
  };
  connect(patience, &QTimer::timeout, this, end);
  connect(peer, &QLocalSocket::disconnected, this, end);
  connect(peer, &QObject::destroyed, this, [this, peer] {
    peers_.erase(std::remove(peers_.begin(), peers_.end(), peer), peers_.end());
  });
  connect(peer, &QLocalSocket::readyRead, this, [this, peer, received, ended, end] {
    if (*ended) return;
    const qint64 room = static_cast<qint64>(kLongestInstanceMessage + 1 - received->size());
    const QByteArray bytes = peer->read(room);
    received->append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const InstanceMessage message = ReadInstanceMessage(*received);
    if (message.status == MessageStatus::incomplete) return;
    end();
    if (message.status == MessageStatus::complete) take_(message.address);
  });
  patience->start(patience_);
}

}  // namespace tessaly
