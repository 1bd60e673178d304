#pragma once
// The seven slots that carry one HTTP request to the worker and its response
// back. Text travels as its bytes without a terminator.

#include <array>

#include "text/types.h"

namespace tessaly {

using RequestRecord = std::array<Bytes, 7>;

namespace slot {
// Going out                      Coming back
constexpr std::size_t kAddress = 0;          // the response body
constexpr std::size_t kMethod = 1;           // the cookie string the response set
constexpr std::size_t kProxy = 2;            // unchanged
constexpr std::size_t kHeaders = 3;          // unchanged
constexpr std::size_t kBody = 4;             // unchanged
constexpr std::size_t kCookies = 5;          // the raw response headers
constexpr std::size_t kFollowRedirects = 6;  // "真" or "假"; unchanged

constexpr std::size_t kResponseBody = kAddress;
constexpr std::size_t kResponseCookies = kMethod;
constexpr std::size_t kResponseHeaders = kCookies;
}  // namespace slot

}  // namespace tessaly
