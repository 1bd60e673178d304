#include "demo/http_helpers.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <random>

#include "demo/demo_files.h"

namespace tessaly::demo {

std::string RandomText(std::string_view alphabet, std::size_t length) {
  static std::mutex mutex;
  static std::mt19937 random{std::random_device{}()};
  std::lock_guard lock(mutex);
  std::string out;
  for (std::size_t i = 0; i < length; ++i) out += alphabet[random() % alphabet.size()];
  return out;
}

std::string SessionOf(const httplib::Request& request) {
  const std::string cookies = request.get_header_value("Cookie");
  const std::string marker = std::string(kSessionCookie) + "=";
  std::size_t at = cookies.find(marker);
  if (at == std::string::npos) return {};
  at += marker.size();
  return cookies.substr(at, cookies.find(';', at) - at);
}

std::string EnsureSession(const httplib::Request& request, httplib::Response& response,
                          std::atomic<int>& issued) {
  std::string session = SessionOf(request);
  if (session.empty()) {
    ++issued;
    session = RandomText("0123456789abcdef", 16);
    response.set_header("Set-Cookie", std::string(kSessionCookie) + "=" + session + "; path=/");
  }
  return session;
}

std::string ContentDisposition(const std::string& name) {
  std::string fallback;
  for (const char byte : name) {
    const auto code = static_cast<unsigned char>(byte);
    const bool plain = code >= 0x20 && code < 0x7F && byte != '"' && byte != '\\' && byte != '%';
    if (plain) {
      fallback += byte;
    } else if (code < 0x80 || (code & 0xC0) != 0x80) {  // one '_' per character
      fallback += '_';
    }
  }
  return "attachment; filename=\"" + fallback + "\"; filename*=UTF-8''" + PercentEncodeAll(name);
}

std::optional<std::optional<ByteRange>> RequestedRange(const std::string& header,
                                                       std::uint64_t size) {
  const std::string prefix = "bytes=";
  if (header.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  const std::string rangeText = header.substr(prefix.size());
  if (rangeText.find(',') != std::string::npos) return std::nullopt;
  const std::size_t dash = rangeText.find('-');
  if (dash == std::string::npos) return std::optional<ByteRange>{};
  const std::string from = rangeText.substr(0, dash);
  const std::string to = rangeText.substr(dash + 1);
  const auto number = [](const std::string& digits) -> std::optional<std::uint64_t> {
    if (digits.empty() || digits.size() > 18 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      return std::nullopt;
    return std::stoull(digits);
  };
  if (from.empty()) {  // the last N bytes
    const auto count = number(to);
    if (!count || *count == 0 || size == 0) return std::optional<ByteRange>{};
    const std::uint64_t length = std::min(*count, size);
    return std::optional<ByteRange>{ByteRange{size - length, length}};
  }
  const auto first = number(from);
  if (!first || *first >= size) return std::optional<ByteRange>{};
  std::uint64_t last = size - 1;
  if (!to.empty()) {
    const auto given = number(to);
    if (!given || *given < *first) return std::optional<ByteRange>{};
    last = std::min(*given, last);
  }
  return std::optional<ByteRange>{ByteRange{*first, last - *first + 1}};
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace tessaly::demo
