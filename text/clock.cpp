#include "text/clock.h"

#include <time.h>

#include <cstdlib>

namespace tessaly {

std::int32_t GetUptimeMs() {
  timespec now{};
  // CLOCK_BOOTTIME counts from boot and keeps counting through suspend.
  clock_gettime(CLOCK_BOOTTIME, &now);
  const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                  static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(ms));
}

void SetRandomSeed() { std::srand(static_cast<unsigned>(GetUptimeMs())); }

}  // namespace tessaly
