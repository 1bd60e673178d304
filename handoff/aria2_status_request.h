#pragma once
// The status request a refresh sends for many downloads: system.multicall of
// aria2.tellStatus, written out directly, cut into exchanges that each stay
// well within aria2's request limit and whose answers stay under the
// client's cap.

#include <cstddef>
#include <string>
#include <vector>

#include "handoff/aria2_client.h"

namespace tessaly {

// [[{"methodName":"aria2.tellStatus","params":[token, gid, keys]}, ...]] for
// asks [first, first + count); `tokenJson` is the token parameter written
// out with its comma, or nothing.
std::string StatusCallsJson(const std::vector<Aria2StatusAsk>& asks, std::size_t first,
                            std::size_t count, const std::string& tokenJson);

// How many asks from `first` on go in one exchange, for a token of
// `tokenBytes`; at least one while any is left.
std::size_t ChunkFrom(const std::vector<Aria2StatusAsk>& asks, std::size_t first,
                      std::size_t tokenBytes);

}  // namespace tessaly
