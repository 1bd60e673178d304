#pragma once
// The two value types every part of Tessaly trades in.
//
// Text: GBK bytes that never hold the byte 0. Positions are 1-based byte
// positions; a byte 0x80-0xFF and the byte after it form one double-byte
// character for the operations that scan character by character.
// Bytes: any bytes, 0 included.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tessaly {

class Text {
 public:
  Text() = default;
  // ASCII literals convert implicitly; Chinese literals go through GbkLiteral.
  Text(const char* cstr) : data_(cstr ? cstr : "") {}  // NOLINT(google-explicit-constructor)
  // Construction from raw bytes ends the text at the first zero byte, as ToText does.
  explicit Text(std::string_view bytes) : data_(bytes.substr(0, bytes.find('\0'))) {}
  explicit Text(std::string&& bytes) : data_(std::move(bytes)) {
    if (auto zero = data_.find('\0'); zero != std::string::npos) data_.resize(zero);
  }

  std::string_view view() const { return data_; }
  const std::string& str() const { return data_; }
  const char* c_str() const { return data_.c_str(); }
  int length() const { return static_cast<int>(data_.size()); }
  bool empty() const { return data_.empty(); }

  friend bool operator==(const Text&, const Text&) = default;

 private:
  std::string data_;
};

class Bytes {
 public:
  Bytes() = default;
  explicit Bytes(std::string data) : data_(std::move(data)) {}
  explicit Bytes(std::string_view data) : data_(data) {}
  Bytes(std::initializer_list<std::uint8_t> values) : data_(values.begin(), values.end()) {}

  std::string_view view() const { return data_; }
  const std::string& str() const { return data_; }
  // Direct access for builders that append chunk by chunk without recopying.
  std::string& buffer() { return data_; }
  const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(data_.data()); }
  int length() const { return static_cast<int>(data_.size()); }
  bool empty() const { return data_.empty(); }

  friend bool operator==(const Bytes&, const Bytes&) = default;

 private:
  std::string data_;
};

}  // namespace tessaly
