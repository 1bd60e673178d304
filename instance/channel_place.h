#pragma once
// Where the one-window channel lives, and the hand-over of an address to the
// window listening there. No Qt: a `tessaly ADDRESS` process hands over before
// it starts any of Qt, so that a second start costs little more than a
// connection.

#include <optional>
#include <string>
#include <string_view>

namespace tessaly {

// The socket's path: "tessaly-window" in XDG_RUNTIME_DIR when that is a
// folder of the user's own closed to everyone else, otherwise in the folder
// "/tmp/tessaly-UID", made for the user with mode 0700 and checked the same
// way. Nothing when neither can be had: the window then runs without the
// channel. Reads the environment: call it on the main thread at start-up.
std::optional<std::string> ChannelPath();

// A folder, not a link to one, owned by the effective user, that neither the
// group nor others may enter, read or write.
bool IsPrivateFolder(const std::string& folder);

// Whether a process of the same user accepts connections at the path. A
// socket file whose window was killed answers nothing: false.
bool SomeoneListens(const std::string& path);

enum class HandOver {
  delivered,  // the window has the message
  noWindow,   // nobody of this user listens there, or the message did not go through
};

// Connects to the window at the path, checks it runs as the same user, and
// writes the address's message (instance/instance_message.h). Waits at most
// about a second in all.
HandOver HandToOpenWindow(const std::string& path, std::string_view address);

}  // namespace tessaly
