#pragma once
// The listening end of the one-window channel, run by the open window on the
// socket its claim made (instance/channel_place.h): each connection may carry
// one request (instance/instance_message.h), handed to the window on its
// thread, and gets the window's answer once the window has taken it. Plain
// sockets under socket notifiers: the window loads no network module to start.
// Any process of the user can connect, so a peer that sends too much, sends
// what is not a request, says nothing or opens many connections is cut off
// without holding up the window.

#include <QObject>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>

#include "instance/channel_place.h"
#include "instance/instance_message.h"

class QSocketNotifier;

namespace tessaly {

class WindowChannel : public QObject {
 public:
  // Connections followed at once. A newcomer beyond them ends the oldest one:
  // a real hand-over sends its request at once, so only a peer that keeps a
  // connection open without finishing its request loses it.
  static constexpr int kMostPeers = 8;

  // `take` gets each request on the window's thread and answers it, one
  // answer per address.
  using Taker = std::function<HandOverReply(const HandOverRequest&)>;

  // A peer that has not sent its whole request within `patience` is cut off.
  explicit WindowChannel(Taker take, std::chrono::milliseconds patience = std::chrono::seconds(2),
                         QObject* parent = nullptr);
  ~WindowChannel() override;

  // Follows the owned claim's socket, and keeps the claim until Close. False
  // (and nothing followed) when the claim is not owned.
  bool Listen(ChannelClaim claim);
  // Ends every connection and gives the claim up: the socket file goes, then
  // the lock.
  void Close();

  int PeersOpen() const { return static_cast<int>(peers_.size()); }

 private:
  class Peer;

  void Accept();
  void Receive(Peer* peer);
  void End(Peer* peer);

  Taker take_;
  std::chrono::milliseconds patience_;
  std::optional<ChannelClaim> claim_;
  QSocketNotifier* listening_ = nullptr;
  // Oldest first.
  std::deque<Peer*> peers_;
};

}  // namespace tessaly
