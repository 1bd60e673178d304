// The one-window channel's message as a hostile or careless peer sends it.
#include <gtest/gtest.h>

#include <string>

#include "handoff/wrapped_link.h"
#include "instance/instance_message.h"
#include "instance/taken_address.h"

namespace tessaly {
namespace {

TEST(InstanceMessageTest, ReadsOneLineOfTextAndRefusesTheRest) {
  const std::string longest(kLongestInstanceMessage - 1, 'a');
  struct Row {
    const char* name;
    std::string received;
    MessageStatus status;
    std::string address;
  };
  const Row rows[] = {
      {"address", "thunder://QUFodHRwOi8vYS9aWg==\n", MessageStatus::complete,
       "thunder://QUFodHRwOi8vYS9aWg=="},
      {"UTF-8 address", "http://a.example/\xE4\xB8\xAD\n", MessageStatus::complete,
       "http://a.example/\xE4\xB8\xAD"},
      {"empty line: raise only", "\n", MessageStatus::complete, ""},
      {"nothing yet", "", MessageStatus::incomplete, ""},
      {"half a line", "http://a.exa", MessageStatus::incomplete, ""},
      {"longest line", longest + "\n", MessageStatus::complete, longest},
      {"one byte over", longest + "a\n", MessageStatus::refused, ""},
      {"no line end within the bound", std::string(kLongestInstanceMessage, 'a'),
       MessageStatus::refused, ""},
      {"a second line", "http://a/\nhttp://b/\n", MessageStatus::refused, ""},
      {"bytes after the line", "http://a/\nx", MessageStatus::refused, ""},
      {"CR", "http://a/\r\n", MessageStatus::refused, ""},
      {"NUL", std::string("http://a/\0x\n", 12), MessageStatus::refused, ""},
      {"ESC", "http://a/\x1B]52;c;eA==\x07\n", MessageStatus::refused, ""},
      {"DEL", "http://a/\x7F\n", MessageStatus::refused, ""},
      {"GBK bytes", "http://a/\xD6\xD0\n", MessageStatus::refused, ""},
      {"overlong UTF-8", "http://a/\xC0\xAF\n", MessageStatus::refused, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const InstanceMessage message = ReadInstanceMessage(row.received);
    EXPECT_EQ(message.status, row.status);
    EXPECT_EQ(message.address, row.address);
  }
}

TEST(InstanceMessageTest, WhatASenderWritesIsReadBack) {
  for (const std::string address : {"", "http://a.example/f", "flashget://W0ZMQVNIR0VUXQ==&x"}) {
    const InstanceMessage message = ReadInstanceMessage(InstanceMessageFor(address));
    EXPECT_EQ(message.status, MessageStatus::complete);
    EXPECT_EQ(message.address, address);
  }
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
