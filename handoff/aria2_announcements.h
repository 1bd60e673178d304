#pragma once
// What aria2 announces over its WebSocket, read from the bytes the socket
// brings: frames (through wslay, the framing library aria2 itself uses) into
// text messages, messages into the end of one download. Every byte here is
// the peer's: a message past the cap, a frame of the wrong kind or JSON of
// another shape is dropped or ends the stream, never trusted.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly {

// How a download ended, as aria2 announced it.
enum class Aria2End { complete, error, removed };

struct Aria2Announcement {
  std::string gid;
  Aria2End end = Aria2End::complete;
};

// One text message: {"method": "aria2.onDownloadComplete", "params":
// [{"gid": "..."}]}; the other announcements (start, pause) and anything
// else give none.
std::optional<Aria2Announcement> ReadAnnouncement(std::string_view message);

// Frames in, messages out, as a WebSocket client reads them. Control frames
// are answered as the protocol asks (a ping with a pong, written through
// `send`).
class WebSocketReader {
 public:
  using OnMessage = std::function<void(std::string_view text)>;
  // `send` writes bytes to the peer and returns how many it took, or -1.
  using Send = std::function<long(const std::uint8_t* data, std::size_t size)>;
  static constexpr std::size_t kLongestMessage = 64 << 10;

  WebSocketReader(OnMessage onMessage, Send send);
  ~WebSocketReader();
  WebSocketReader(const WebSocketReader&) = delete;
  WebSocketReader& operator=(const WebSocketReader&) = delete;

  // Takes the bytes that arrived; false once the stream is over (closed by
  // the peer, or broken): nothing more is read.
  bool Feed(std::string_view bytes);

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

}  // namespace tessaly
