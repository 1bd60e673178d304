#pragma once
// What a `tessaly ADDRESS` process and the window already open say to each
// other over the one-window channel. Both ways a message is a list of fields
// "name=value", each ended by a zero byte, and the message by an empty field
// (one more zero byte). A zero byte can be in no argument and no environment
// value, so any address a fresh start could be given travels unchanged, and
// the window applies the same intake rules to it.
//   request: "token=…" (the desktop's activation token, at most once), then
//            "address=…" for each address in order; none only raises the window.
//   reply:   per address in order, "taken=" or "refused=REASON" (UTF-8).
// The reader takes bytes from any process of the user, so it bounds and
// checks them.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

// One value: the longest single argument Linux passes to a program
// (MAX_ARG_STRLEN), so that every address a fresh start could be given fits.
inline constexpr std::size_t kLongestInstanceValue = 128 * 1024;
// A whole message; a peer that sends more is cut off.
inline constexpr std::size_t kLongestInstanceMessage = 2 * kLongestInstanceValue;
// Addresses in one request, and answers in one reply.
inline constexpr std::size_t kMostInstanceAddresses = 64;
// An activation token or startup id: printable ASCII.
inline constexpr std::size_t kLongestActivationToken = 1024;

enum class MessageStatus {
  incomplete,  // no end yet: wait for more
  complete,    // the message is read
  refused,     // too long, unknown or repeated fields, bytes after the end
};

struct HandOverRequest {
  std::string activationToken;  // empty: none came with the start
  std::vector<std::string> addresses;
};

struct AddressAnswer {
  bool taken = false;
  std::string reason;  // UTF-8, when refused
  friend bool operator==(const AddressAnswer&, const AddressAnswer&) = default;
};

struct HandOverReply {
  std::vector<AddressAnswer> answers;  // one per address of the request
};

template <typename Message>
struct Read {
  MessageStatus status = MessageStatus::incomplete;
  Message message;
};

// Each reads everything a peer has sent so far on one connection.
Read<HandOverRequest> ReadHandOverRequest(std::string_view received);
Read<HandOverReply> ReadHandOverReply(std::string_view received);

// Printable ASCII without blanks, at most kLongestActivationToken bytes: what
// an XDG activation token or an X11 startup id is.
bool IsActivationToken(std::string_view text);

// The bytes sent for each. Writing them needs no reader: `tessaly` links
// little.
std::string HandOverRequestBytes(const HandOverRequest& request);
std::string HandOverReplyBytes(const HandOverReply& reply);

}  // namespace tessaly
