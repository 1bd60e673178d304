// The one-window channel's readers take bytes from any process of the user:
// fed whole or in pieces, they never crash, never read past one message, and
// what they take writes back to the very bytes they read.
#include "fuzz/fuzz_input.h"
#include "instance/instance_message.h"
#include "instance/taken_address.h"

using namespace tessaly;

namespace {

template <typename Message>
void Check(const Read<Message>& read, std::string_view received,
           std::string (*write)(const Message&), Read<Message> (*reader)(std::string_view)) {
  if (received.size() >= kLongestInstanceMessage)
    fuzz::Require(read.status != MessageStatus::incomplete);
  if (read.status != MessageStatus::complete) return;
  fuzz::Require(received.size() <= kLongestInstanceMessage);
  fuzz::Require(write(read.message) == received);
  // The same bytes one short: a complete message was not complete before its end.
  fuzz::Require(reader(received.substr(0, received.size() - 1)).status ==
                MessageStatus::incomplete);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view whole(reinterpret_cast<const char*>(data), size);
  // At most one byte past the bound ever reaches a reader.
  const std::string_view received = whole.substr(0, kLongestInstanceMessage + 1);
  const Read<HandOverRequest> request = ReadHandOverRequest(received);
  Check(request, received, &HandOverRequestBytes, &ReadHandOverRequest);
  for (const std::string& address : request.message.addresses) {
    fuzz::Require(address.size() <= kLongestInstanceValue);
    fuzz::Require(address.find('\0') == std::string::npos);
    KindOfAddress(address);
  }
  fuzz::Require(request.message.addresses.size() <= kMostInstanceAddresses);
  if (!request.message.activationToken.empty())
    fuzz::Require(IsActivationToken(request.message.activationToken));
  const Read<HandOverReply> reply = ReadHandOverReply(received);
  Check(reply, received, &HandOverReplyBytes, &ReadHandOverReply);
  for (const AddressAnswer& answer : reply.message.answers)
    for (const char byte : answer.reason)
      fuzz::Require(static_cast<unsigned char>(byte) >= 0x20 && byte != 0x7F);
  return 0;
}
