#pragma once
// Reading the cookies a response sets from its raw header text.

#include <vector>

#include "text/types.h"

namespace tessaly {

struct ResponseCookie {
  Text name;  // up to the first "="
  Text data;  // after it, attributes included ("1; path=/")
};

struct ResponseCookies {
  // Each Set-Cookie line's pair before its first ";", each followed by ";":
  // "a=1; path=/" and "b=2; path=/" give "a=1;b=2;".
  Text cookieString;
  std::vector<ResponseCookie> cookies;
};

ResponseCookies ParseSetCookies(const Text& rawHeaders);

}  // namespace tessaly
