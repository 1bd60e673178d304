#pragma once
// The demo service's HTTP pieces: its session cookie, file names in a
// Content-Disposition, byte ranges, and the random texts it draws.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace tessaly::demo {

inline constexpr const char* kSessionCookie = "PHPSESSID";
inline constexpr const char* kHtml = "text/html; charset=utf-8";

// `length` characters drawn from `alphabet`; any thread.
std::string RandomText(std::string_view alphabet, std::size_t length);

// The session cookie's value the request carries, empty when none.
std::string SessionOf(const httplib::Request& request);
// The session of the request, or a new one announced with a cookie (and
// counted in `issued`).
std::string EnsureSession(const httplib::Request& request, httplib::Response& response,
                          std::atomic<int>& issued);

// RFC 6266: the UTF-8 name in filename*, and for older clients an ASCII
// stand-in without quotes, backslashes or percent signs.
std::string ContentDisposition(const std::string& name);

struct ByteRange {
  std::uint64_t first = 0;
  std::uint64_t length = 0;
};

// The one range a "Range: bytes=..." header asks for within `size` bytes:
// nothing when there is no header (or several ranges, which a server may
// ignore), an empty optional inside when it cannot be satisfied.
std::optional<std::optional<ByteRange>> RequestedRange(const std::string& header,
                                                       std::uint64_t size);

bool EqualsIgnoringCase(const std::string& a, const std::string& b);

}  // namespace tessaly::demo
