#pragma once
// Time bounds for tests. Sanitizer builds run several times slower and say by
// how much in TESSALY_TEST_TIME_SCALE (a whole number, 1 when unset), so a
// bound that holds in the plain build is stretched there instead of flaking.

#include <chrono>
#include <cstdlib>

namespace tessaly::testing {

inline int TestTimeScale() {
  // Read once, before any test starts its threads.
  static const int scale = [] {
    const char* text = std::getenv("TESSALY_TEST_TIME_SCALE");
    const int value = text != nullptr ? std::atoi(text) : 1;
    return value > 1 ? value : 1;
  }();
  return scale;
}

inline std::chrono::milliseconds Scaled(std::chrono::milliseconds bound) {
  return bound * TestTimeScale();
}

}  // namespace tessaly::testing
