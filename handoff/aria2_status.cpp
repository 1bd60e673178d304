#include "handoff/aria2_status.h"

#include <cstdio>
#include <utility>

#include "handoff/aria2_vocabulary.h"

namespace tessaly {

Aria2State Aria2StateFrom(std::string_view text) {
  static constexpr std::pair<std::string_view, Aria2State> kStates[] = {
      {aria2::kActive, Aria2State::active},     {aria2::kWaiting, Aria2State::waiting},
      {aria2::kPaused, Aria2State::paused},     {aria2::kError, Aria2State::error},
      {aria2::kComplete, Aria2State::complete}, {aria2::kRemoved, Aria2State::removed},
  };
  for (const auto& [name, state] : kStates)
    if (text == name) return state;
  return Aria2State::unknown;
}

bool IsFinished(Aria2State state) {
  switch (state) {
    case Aria2State::active:
    case Aria2State::waiting:
    case Aria2State::paused:
      return false;
    case Aria2State::complete:
    case Aria2State::error:
    case Aria2State::removed:
    case Aria2State::missing:
    case Aria2State::unknown:
    case Aria2State::unreadable:
      return true;
  }
  return true;
}

std::string BinarySizeText(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(bytes) / 1024;
  int unit = 0;
  for (; value >= 1024 && unit < 3; ++unit) value /= 1024;
  char text[32];
  const int written = std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return written > 0 ? std::string(text) : std::string("?");
}

int DownloadPercent(std::uint64_t completed, std::uint64_t total) {
  if (total == 0) return 0;
  if (completed >= total) return 100;
  // In 128 bits: completed * 100 overflows 64 bits for lengths past 2^57.
  return static_cast<int>(static_cast<unsigned __int128>(completed) * 100 / total);
}

int ShownPercent(const Aria2Status& status) {
  return status.state == Aria2State::complete
             ? 100
             : DownloadPercent(status.completedLength, status.totalLength);
}

}  // namespace tessaly
