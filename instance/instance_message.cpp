#include "instance/instance_message.h"

#include "text/utf8.h"

namespace tessaly {

InstanceMessage ReadInstanceMessage(std::string_view received) {
  const std::size_t end = received.find('\n');
  if (end == std::string_view::npos) {
    // Refused as soon as the line can no longer end within the bound.
    if (received.size() >= kLongestInstanceMessage) return {MessageStatus::refused, {}};
    return {};
  }
  // The line end counts towards the bound; one message per connection.
  if (end + 1 > kLongestInstanceMessage || end + 1 != received.size())
    return {MessageStatus::refused, {}};
  const std::string_view line = received.substr(0, end);
  for (const char byte : line) {
    const auto value = static_cast<unsigned char>(byte);
    if (value < 0x20 || value == 0x7F) return {MessageStatus::refused, {}};
  }
  if (!IsValidUtf8(line)) return {MessageStatus::refused, {}};
  return {MessageStatus::complete, std::string(line)};
}

}  // namespace tessaly
