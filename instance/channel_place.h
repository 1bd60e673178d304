#pragma once
// Where the one-window channel lives, who owns it, and the hand-over of
// addresses to the window that does. No Qt: a `tessaly ADDRESS` process hands
// over before it starts any of Qt, so that a second start costs little more
// than a connection.
//
// The window that holds the lock beside the socket (flock, for the window's
// whole life) is the only one that may make, listen on or remove the socket.
// Taking the lock is atomic, so any number of simultaneous starts give one
// window, and the others hand over to it.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "instance/instance_message.h"

namespace tessaly {

// The socket's path: "tessaly-window-SESSION" (SESSION names the Wayland or
// X11 display, so that a link opened on one display never goes to a window on
// another) in XDG_RUNTIME_DIR when that is a folder of the user's own closed
// to everyone else, otherwise in "~/.cache/tessaly" (made with mode 0700 and
// checked the same way): a place no other user can take first. Nothing when
// neither can be had: the window then runs without the channel. Reads the
// environment: call it on the main thread at start-up.
std::optional<std::string> ChannelPath();

// The desktop session's part of the channel's name, from WAYLAND_DISPLAY or
// DISPLAY, with every byte but letters, digits, '.' and '-' written as _XX.
std::string SessionTag();

// A folder, not a link to one, owned by the effective user, that neither the
// group nor others may enter, read or write.
bool IsPrivateFolder(const std::string& folder);

// The lock and the listening socket of the window that owns the channel.
class ChannelClaim {
 public:
  enum class Outcome {
    owned,     // this process holds the lock and listens at the path
    taken,     // another process of the user holds the lock
    unusable,  // the lock or the socket cannot be made
  };

  // Takes the lock beside the path without waiting, removes whatever socket
  // file an earlier window left there, and listens (mode 0600). Connections
  // wait in the kernel's queue until the window reads them.
  static ChannelClaim Take(const std::string& path);

  ChannelClaim(ChannelClaim&& other) noexcept;
  ChannelClaim& operator=(ChannelClaim&& other) noexcept;
  ChannelClaim(const ChannelClaim&) = delete;
  ChannelClaim& operator=(const ChannelClaim&) = delete;
  // Gives the channel up (Release).
  ~ChannelClaim();

  Outcome outcome() const { return outcome_; }
  // The listening socket while owned (non-blocking, close-on-exec), else -1.
  int ListeningSocket() const { return listening_; }
  // Stops listening, removes the socket file if it is still the one this
  // claim made, and lets the lock go, in that order.
  void Release();

 private:
  ChannelClaim() = default;

  Outcome outcome_ = Outcome::unusable;
  std::string path_;
  int lock_ = -1;
  int listening_ = -1;
  // The socket file this claim made, to remove no other.
  unsigned long long device_ = 0;
  unsigned long long inode_ = 0;
};

enum class HandOver {
  acknowledged,  // the window took every address (see the reply)
  refused,       // the window refused an address: the reply says why
  noWindow,      // nobody of this user listens there, or it went before answering
  noAnswer,      // the window took the message but did not answer in time
};

struct HandOverResult {
  HandOver outcome = HandOver::noWindow;
  HandOverReply reply;
};

// How long a hand-over waits for the window's answer: a window may still be
// starting when it is asked (its socket listens before its first frame).
inline constexpr std::chrono::milliseconds kAnswerPatience{10000};

// Connects to the window at the path, checks it runs as the same user, sends
// the request and waits for the window's answer.
HandOverResult HandToOpenWindow(const std::string& path, const HandOverRequest& request,
                                std::chrono::milliseconds patience = kAnswerPatience);

// The request a start makes of its addresses (none only raises the window)
// and the desktop's activation token from the environment
// (XDG_ACTIVATION_TOKEN, else DESKTOP_STARTUP_ID).
HandOverRequest RequestFromStart(const std::vector<std::string>& addresses);

}  // namespace tessaly
