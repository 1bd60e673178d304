#include "handoff/aria2_status.h"

#include <utility>

namespace tessaly {

Aria2State Aria2StateFrom(std::string_view text) {
  static constexpr std::pair<std::string_view, Aria2State> kStates[] = {
      {"active", Aria2State::active},     {"waiting", Aria2State::waiting},
      {"paused", Aria2State::paused},     {"error", Aria2State::error},
      {"complete", Aria2State::complete}, {"removed", Aria2State::removed},
  };
  for (const auto& [name, state] : kStates)
    if (text == name) return state;
  return Aria2State::unknown;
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
