#pragma once
// The millisecond clock and the random seed taken from it.

#include <cstdint>

namespace tessaly {

// Milliseconds since the system started, low 32 bits, as a signed integer: it
// wraps, so callers measure intervals with wrapping subtraction.
std::int32_t GetUptimeMs();

// Seeds the process's pseudo-random generator from the millisecond clock.
void SetRandomSeed();

}  // namespace tessaly
