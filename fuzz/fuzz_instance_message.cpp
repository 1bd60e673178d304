// The one-window channel's reader takes bytes from any process of the user:
// fed whole or in pieces, it never crashes, never answers more than one line,
// and what it takes is bounded UTF-8 text without control bytes.
#include "fuzz/fuzz_input.h"
#include "instance/instance_message.h"
#include "instance/taken_address.h"
#include "text/utf8.h"

using namespace tessaly;

namespace {

void CheckTaken(const InstanceMessage& message, std::string_view received) {
  if (message.status != MessageStatus::complete) {
    fuzz::Require(message.address.empty());
    return;
  }
  fuzz::Require(message.address.size() < kLongestInstanceMessage);
  fuzz::Require(received == InstanceMessageFor(message.address));
  fuzz::Require(IsValidUtf8(message.address));
  for (const char byte : message.address)
    fuzz::Require(static_cast<unsigned char>(byte) >= 0x20 && byte != 0x7F);
  KindOfAddress(message.address);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view whole(reinterpret_cast<const char*>(data), size);
  // At most one byte past the bound ever reaches the reader.
  const std::string_view received = whole.substr(0, kLongestInstanceMessage + 1);
  const InstanceMessage message = ReadInstanceMessage(received);
  CheckTaken(message, received);
  if (received.size() >= kLongestInstanceMessage)
    fuzz::Require(message.status != MessageStatus::incomplete);
  // The same bytes one short: a complete line was not complete before its end.
  if (message.status == MessageStatus::complete)
    fuzz::Require(ReadInstanceMessage(received.substr(0, received.size() - 1)).status ==
                  MessageStatus::incomplete);
  return 0;
}
