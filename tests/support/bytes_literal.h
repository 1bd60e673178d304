#pragma once
// Test fixtures written as byte values, for the double-byte cases where the
// exact bytes are the point of the test.

#include <cstdint>
#include <initializer_list>
#include <string>

#include "text/types.h"

namespace tessaly::testing {

inline Text RawText(std::initializer_list<std::uint8_t> values) {
  return Text(std::string(values.begin(), values.end()));
}

}  // namespace tessaly::testing
