#pragma once
// What a `tessaly ADDRESS` process tells the window already open, over the
// one-window channel: the address as UTF-8 on one line ending in "\n", and
// nothing after it. An empty line only raises the window. The reader takes
// bytes from any process of the user, so it bounds and checks them.

#include <cstddef>
#include <string>
#include <string_view>

namespace tessaly {

// Longer than any link the decoder takes (kLongestLink) and any page address
// worth fetching; a peer that sends more is cut off.
inline constexpr std::size_t kLongestInstanceMessage = 16384;

enum class MessageStatus {
  incomplete,  // no line end yet: wait for more
  complete,    // `address` holds the line
  refused,     // too long, bytes after the line, not UTF-8, or control bytes
};

struct InstanceMessage {
  MessageStatus status = MessageStatus::incomplete;
  std::string address;  // UTF-8, no control bytes
};

// Reads everything a peer has sent so far on one connection.
InstanceMessage ReadInstanceMessage(std::string_view received);

// The bytes a process sends for an address. Inline: `tessaly` sends it
// without linking the reader.
inline std::string InstanceMessageFor(std::string_view address) {
  std::string message(address);
  message += '\n';
  return message;
}

}  // namespace tessaly
