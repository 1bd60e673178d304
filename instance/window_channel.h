#pragma once
// The listening end of the one-window channel, run by the open window: each
// connection may carry one address (instance/instance_message.h), handed to
// the window on its thread. Any process of the user can connect, so a peer
// that sends too much, sends bytes that are not text, says nothing or opens
// many connections is cut off without holding up the window.

#include <QObject>
#include <chrono>
#include <deque>
#include <functional>
#include <string>

class QLocalServer;
class QLocalSocket;

namespace tessaly {

class WindowChannel : public QObject {
  Q_OBJECT

 public:
  // Connections followed at once. A newcomer beyond them ends the oldest one:
  // a real hand-over sends its line at once, so only a peer that keeps a
  // connection open without finishing its line loses it.
  static constexpr int kMostPeers = 8;

  // `take` gets each address on the window's thread (empty: only raise the
  // window). A peer that has not sent its whole message within `patience` is
  // cut off.
  explicit WindowChannel(std::function<void(const std::string&)> take,
                         std::chrono::milliseconds patience = std::chrono::seconds(2),
                         QObject* parent = nullptr);
  ~WindowChannel() override;

  // Listens at the path with access for the user alone, after removing a
  // socket file no window answers on any more. False when a window answers
  // there, or the socket cannot be made or is not the user's alone.
  bool Listen(const std::string& path);
  // Stops listening and removes the socket file.
  void Close();

  int PeersOpen() const { return static_cast<int>(peers_.size()); }

 private:
  void Accept();
  void Follow(QLocalSocket* peer);

  std::function<void(const std::string&)> take_;
  std::chrono::milliseconds patience_;
  QLocalServer* server_;
  // Oldest first; each removes itself when it goes.
  std::deque<QLocalSocket*> peers_;
};

}  // namespace tessaly
