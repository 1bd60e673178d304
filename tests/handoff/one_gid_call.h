#pragma once
// One call on one download, sent the way the front ends send every such call:
// as a batch of one. The answer is the exchange's reason when the exchange
// failed, else the call's own answer.

#include <string>
#include <utility>

#include "handoff/aria2_client.h"

namespace tessaly::testing {

inline Aria2Answer<std::string> CallOne(const Aria2Client& client, Aria2Method method,
                                        const std::string& gid) {
  Aria2BatchAnswer batch = client.Batch({{method, gid}});
  if (!batch.ok() || batch.value->size() != 1) {
    Aria2Answer<std::string> failed;
    static_cast<Aria2Reason&>(failed) = std::move(batch);
    if (failed.error.empty()) failed.Set(Aria2Failure::unexpected, "not one answer for one call");
    return failed;
  }
  return std::move(batch.value->front());
}

}  // namespace tessaly::testing
