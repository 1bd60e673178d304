// aria2's WebSocket as a hostile peer would speak it: any bytes, cut into
// pieces anywhere, through the frame reader and into the announcement reader.
// Nothing may crash, hang or throw; a message handed on is within the cap,
// and an end read has a gid of aria2's shape.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "handoff/aria2_announcements.h"
#include "handoff/aria2_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessaly;
  if (size == 0) return 0;
  // The first byte cuts the rest into pieces of that many bytes (1 to 256).
  const std::size_t piece = std::size_t{data[0]} + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::size_t written = 0;
  WebSocketReader reader(
      [](std::string_view message) {
        fuzz::Require(message.size() <= WebSocketReader::kLongestMessage);
        if (const auto heard = ReadAnnouncement(message)) fuzz::Require(IsAria2Gid(heard->gid));
      },
      [&written](const std::uint8_t*, std::size_t length) -> long {
        written += length;
        return static_cast<long>(length);
      });
  for (std::size_t at = 0; at < bytes.size(); at += piece)
    if (!reader.Feed(bytes.substr(at, piece))) break;
  // The whole input as one message too.
  if (const auto heard = ReadAnnouncement(bytes)) fuzz::Require(IsAria2Gid(heard->gid));
  return 0;
}
