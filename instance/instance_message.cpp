/*
 * Turns requests and replies into zero-terminated fields and back. Both readers hand everything
 * received so far to Fields, which splits it and tells an unfinished message from a malformed one;
 * they then check names, values and order and copy what they keep. The writers build the same form
 * with Append and close it with one more zero byte. No state stays between calls, so a caller
 * passes the whole accumulated buffer again after each receive.
 */
#include "instance/instance_message.h"

#include <optional>
#include <utility>

namespace tessaly {
namespace {

constexpr char kEnd = '\0';
// Room for a field's name and its '='.
constexpr std::size_t kLongestName = 16;
constexpr std::string_view kToken = "token";
constexpr std::string_view kAddress = "address";
constexpr std::string_view kTaken = "taken";
constexpr std::string_view kRefused = "refused";

// Views into the buffer given to Fields, valid only while it stays unchanged; the readers copy
// values into strings before returning.
struct Field {
  std::string_view name;
  std::string_view value;
};

// Splits a whole message into its fields; nothing while it is incomplete or
// once it is malformed (`status` says which).
std::optional<std::vector<Field>> Fields(std::string_view received, MessageStatus& status) {
  // Set first, so that each early return for malformed input needs only nullopt.
  status = MessageStatus::refused;
  std::vector<Field> fields;
  std::size_t at = 0;
  while (true) {
    const std::size_t end = received.find(kEnd, at);
    if (end == std::string_view::npos) {
      // Refused as soon as the message can no longer end within the bound.
      if (received.size() >= kLongestInstanceMessage ||
          received.size() - at > kLongestName + kLongestInstanceValue)
        return std::nullopt;
      status = MessageStatus::incomplete;
      return std::nullopt;
    }
    // The terminating zero counts, so a message of exactly kLongestInstanceMessage bytes still
    // passes.
    if (end + 1 > kLongestInstanceMessage) return std::nullopt;
    const std::string_view field = received.substr(at, end - at);
    at = end + 1;
    // The empty field is the end, so a lone zero byte is a complete message without fields. `at`
    // already stands past it for the check after the loop.
    if (field.empty()) break;
    const std::size_t equals = field.find('=');
    if (equals == std::string_view::npos || equals > kLongestName ||
        field.size() - equals - 1 > kLongestInstanceValue || fields.size() > kMostInstanceAddresses)
      return std::nullopt;
    fields.push_back({field.substr(0, equals), field.substr(equals + 1)});
  }
  // One message per connection.
  if (at != received.size()) return std::nullopt;
  status = MessageStatus::complete;
  return fields;
}

// The window's own words, but still shown on a terminal: no control bytes.
bool IsPlainLine(std::string_view text) {
  for (const char byte : text) {
    // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and be
    // refused as control bytes.
    const auto value = static_cast<unsigned char>(byte);
    if (value < 0x20 || value == 0x7F) return false;
  }
  return true;
}

void Append(std::string& bytes, std::string_view name, std::string_view value) {
  bytes.append(name);
  bytes += '=';
  bytes.append(value);
  bytes += kEnd;
}

}  // namespace

bool IsActivationToken(std::string_view text) {
  if (text.empty() || text.size() > kLongestActivationToken) return false;
  for (const char byte : text)
    if (byte <= ' ' || byte >= 0x7F) return false;
  return true;
}

Read<HandOverRequest> ReadHandOverRequest(std::string_view received) {
  Read<HandOverRequest> read;
  const std::optional<std::vector<Field>> fields = Fields(received, read.status);
  if (!fields) return read;
  read.status = MessageStatus::refused;
  bool hasToken = false;
  for (const Field& field : *fields) {
    // The token, if any, comes first, as the writer puts it.
    if (field.name == kToken && !hasToken && read.message.addresses.empty() &&
        IsActivationToken(field.value)) {
      hasToken = true;
      read.message.activationToken = std::string(field.value);
    } else if (field.name == kAddress && read.message.addresses.size() < kMostInstanceAddresses) {
      read.message.addresses.emplace_back(field.value);
    } else {
      // A fresh result, so no address read before the bad field gets out.
      return {MessageStatus::refused, {}};
    }
  }
  read.status = MessageStatus::complete;
  return read;
}

Read<HandOverReply> ReadHandOverReply(std::string_view received) {
  Read<HandOverReply> read;
  const std::optional<std::vector<Field>> fields = Fields(received, read.status);
  if (!fields) return read;
  for (const Field& field : *fields) {
    if (field.name == kTaken && field.value.empty()) {
      read.message.answers.push_back({true, {}});
    } else if (field.name == kRefused && IsPlainLine(field.value)) {
      read.message.answers.push_back({false, std::string(field.value)});
    } else {
      return {MessageStatus::refused, {}};
    }
  }
  return read;
}

std::string HandOverRequestBytes(const HandOverRequest& request) {
  std::string bytes;
  // An empty token is left out, because the reader refuses a token field without a value.
  if (!request.activationToken.empty()) Append(bytes, kToken, request.activationToken);
  for (const std::string& address : request.addresses) Append(bytes, kAddress, address);
  bytes += kEnd;
  return bytes;
}

// One address taken and one refused with "no" give "taken=", zero, "refused=no", zero, zero.
std::string HandOverReplyBytes(const HandOverReply& reply) {
  std::string bytes;
  for (const AddressAnswer& answer : reply.answers) {
    if (answer.taken) {
      Append(bytes, kTaken, {});
    } else {
      Append(bytes, kRefused, answer.reason);
    }
  }
  bytes += kEnd;
  return bytes;
}

}  // namespace tessaly
