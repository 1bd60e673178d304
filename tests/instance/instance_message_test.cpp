// The one-window channel's messages as a hostile or careless peer sends them.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "handoff/wrapped_link.h"
#include "instance/instance_message.h"
#include "instance/taken_address.h"

namespace tessaly {
namespace {

// Byte strings go through the readers of both directions, request and answer, which sort them into
// complete, incomplete or refused. A message is a run of name=value fields, each closed by a NUL,
// and one more NUL closes the message, so a lone NUL is a message without fields. The literal
// tables pin the bytes themselves; a later test sends what the writers make through the same
// readers. The last test sorts address texts by kind and holds the result against IsWrappedLink.
std::string Bytes(std::string_view text) { return std::string(text); }

TEST(InstanceMessageTest, ReadsOneRequestAndRefusesTheRest) {
  using namespace std::string_literals;
  // Two rows share it to pin the limit from both sides: a value of this length is accepted, one
  // more 'a' is refused.
  const std::string longest(kLongestInstanceValue, 'a');
  struct Row {
    const char* name;
    // Literals with a NUL inside need the s suffix; without it the string would end at the first
    // NUL and the row would test a shorter message.
    std::string received;
    MessageStatus status;
    std::vector<std::string> addresses;
    std::string token;
  };
  // In the row with the token first, the first NUL ends the token, the second the address and the
  // third the message. A message that fills the bound without an end is refused rather than
  // incomplete, since no further byte could complete it within the bound.
  const Row rows[] = {
      {"address",
       "address=thunder://QUFodHRwOi8vYS9aWg==\0\0"s,
       MessageStatus::complete,
       {"thunder://QUFodHRwOi8vYS9aWg=="},
       ""},
      {"no address: raise only", "\0"s, MessageStatus::complete, {}, ""},
      {"token first",
       "token=app-42_TIME9\0address=http://a/\0\0"s,
       MessageStatus::complete,
       {"http://a/"},
       "app-42_TIME9"},
      {"several addresses in order",
       "address=http://a/\0address=http://b/\0\0"s,
       MessageStatus::complete,
       {"http://a/", "http://b/"},
       ""},
      // What a fresh start is given travels as it is: the window's intake
      // decides about blanks, controls and bytes that are not UTF-8.
      {"CR, ESC and GBK bytes",
       "address= http://a/\xD6\xD0\x1B\r\n\0\0"s,
       MessageStatus::complete,
       {" http://a/\xD6\xD0\x1B\r\n"},
       ""},
      {"'=' in the value",
       "address=http://a/?x=1\0\0"s,
       MessageStatus::complete,
       {"http://a/?x=1"},
       ""},
      {"longest value", "address=" + longest + "\0\0"s, MessageStatus::complete, {longest}, ""},
      {"nothing yet", "", MessageStatus::incomplete, {}, ""},
      {"half a field", "address=http://a.exa", MessageStatus::incomplete, {}, ""},
      {"no end yet", "address=http://a/\0"s, MessageStatus::incomplete, {}, ""},
      {"one byte over", "address=" + longest + "a\0\0"s, MessageStatus::refused, {}, ""},
      {"no end within the bound",
       std::string(kLongestInstanceMessage, 'a'),
       MessageStatus::refused,
       {},
       ""},
      {"not text at all", "\xFF\xFE\0\x01\n"s, MessageStatus::refused, {}, ""},
      {"bytes after the end", "address=http://a/\0\0x"s, MessageStatus::refused, {}, ""},
      {"an old one-line message", "http://a/\n\0"s, MessageStatus::refused, {}, ""},
      {"unknown field", "path=/etc\0\0"s, MessageStatus::refused, {}, ""},
      {"two tokens", "token=a\0token=b\0\0"s, MessageStatus::refused, {}, ""},
      {"token after an address", "address=http://a/\0token=a\0\0"s, MessageStatus::refused, {}, ""},
      {"token with a blank", "token=a b\0\0"s, MessageStatus::refused, {}, ""},
      {"token with a control byte", "token=a\x1B\0\0"s, MessageStatus::refused, {}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Read<HandOverRequest> read = ReadHandOverRequest(row.received);
    EXPECT_EQ(read.status, row.status);
    EXPECT_EQ(read.message.addresses, row.addresses);
    EXPECT_EQ(read.message.activationToken, row.token);
  }
}

TEST(InstanceMessageTest, TooManyAddressesAreRefused) {
  std::string request;
  // The <= makes one address more than allowed, each with a one-byte value so that the count is
  // over the limit and not a value's length. Bytes makes a string first: a bare literal plus '\0'
  // would be pointer arithmetic and add no NUL.
  for (std::size_t i = 0; i <= kMostInstanceAddresses; ++i) request += Bytes("address=x") + '\0';
  request += '\0';
  EXPECT_EQ(ReadHandOverRequest(request).status, MessageStatus::refused);
}

TEST(InstanceMessageTest, ReadsTheWindowsAnswer) {
  using namespace std::string_literals;
  struct Row {
    const char* name;
    std::string received;
    MessageStatus status;
    std::vector<AddressAnswer> answers;
  };
  // The value of 'taken' must be empty; the reason belongs to 'refused'. An ESC in that reason
  // gets the whole answer refused, though an address in a request may hold one.
  const Row rows[] = {
      {"taken", "taken=\0\0"s, MessageStatus::complete, {{true, ""}}},
      {"refused with its reason",
       "refused=链接太长\0\0"s,
       MessageStatus::complete,
       {{false, "链接太长"}}},
      {"raise only", "\0"s, MessageStatus::complete, {}},
      {"half", "taken=\0"s, MessageStatus::incomplete, {}},
      {"a reason that would drive the terminal",
       "refused=\x1B]52;c;eA==\x07\0\0"s,
       MessageStatus::refused,
       {}},
      {"taken with words", "taken=yes\0\0"s, MessageStatus::refused, {}},
      {"unknown", "maybe=\0\0"s, MessageStatus::refused, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Read<HandOverReply> read = ReadHandOverReply(row.received);
    EXPECT_EQ(read.status, row.status);
    EXPECT_EQ(read.message.answers, row.answers);
  }
}

TEST(InstanceMessageTest, WhatASenderWritesIsReadBack) {
  const HandOverRequest request{"startup-1_TIME2",
                                {"http://a.example/f", "flashget://W0ZMQVNIR0VUXQ==&x"}};
  const Read<HandOverRequest> readRequest = ReadHandOverRequest(HandOverRequestBytes(request));
  EXPECT_EQ(readRequest.status, MessageStatus::complete);
  EXPECT_EQ(readRequest.message.activationToken, request.activationToken);
  EXPECT_EQ(readRequest.message.addresses, request.addresses);
  // One answer of each sort, so that a swapped order or a lost reason shows.
  const HandOverReply reply{{{true, ""}, {false, "没有打开这个链接"}}};
  const Read<HandOverReply> readReply = ReadHandOverReply(HandOverReplyBytes(reply));
  EXPECT_EQ(readReply.status, MessageStatus::complete);
  EXPECT_EQ(readReply.message.answers, reply.answers);
}

TEST(TakenAddressTest, PageAddressesAndLinksAreToldApartAsTheDecoderDoes) {
  struct Row {
    const char* text;
    AddressKind kind;
  };
  const Row rows[] = {
      {"http://a.example/file/1", AddressKind::pageAddress},
      {" HTTPS://a.example/ \n", AddressKind::pageAddress},
      {"thunder://QUFodHRwOi8vYS9aWg==", AddressKind::wrappedLink},
      {"\tFlashGet://x", AddressKind::wrappedLink},
      {"QQDL://", AddressKind::wrappedLink},
      {"ftp://a.example/f", AddressKind::other},
      {"file:///etc/passwd", AddressKind::other},
      {"a.example/file/1", AddressKind::pageAddress},
      {"thunder:/x", AddressKind::other},
      {"httpx://a", AddressKind::other},
      {"", AddressKind::other},
      {"  ", AddressKind::other},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(KindOfAddress(row.text), row.kind);
    // The launcher's list of link schemes stays the decoder's.
    EXPECT_EQ(KindOfAddress(row.text) == AddressKind::wrappedLink, IsWrappedLink(row.text));
  }
}

}  // namespace
}  // namespace tessaly
