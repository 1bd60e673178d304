#include "handoff/aria2_follower.h"

#include <utility>

namespace tessaly {
Aria2State StateOfEnd(Aria2End end) {
  switch (end) {
    case Aria2End::complete:
      return Aria2State::complete;
    case Aria2End::error:
      return Aria2State::error;
    case Aria2End::removed:
      return Aria2State::removed;
  }
  return Aria2State::error;
}

Aria2Follower::Aria2Follower(Aria2Endpoint endpoint, int timeoutSeconds)
    : client_(endpoint, timeoutSeconds),
      listener_(endpoint.rpcUrl),
      timeoutSeconds_(timeoutSeconds) {}

bool Aria2Follower::Listen() { return listener_.Start(timeoutSeconds_); }

Aria2Answer<std::vector<Aria2Status>> Aria2Follower::Refresh(
    const std::vector<Aria2Followed>& rows) {
  std::vector<Aria2StatusAsk> asks;
  asks.reserve(rows.size());
  for (const Aria2Followed& row : rows) asks.push_back({row.gid, row.wantsName});
  // Read before asking: a connection that breaks while aria2 answers may have
  // missed an end the answer no longer holds.
  const std::uint64_t epoch = listener_.Epoch();
  Aria2Answer<std::vector<Aria2Status>> answer = client_.TellStatuses(asks);
  if (!answer.ok()) return answer;
  std::vector<Aria2Status>& statuses = *answer.value;
  for (std::size_t i = 0; i < statuses.size() && i < rows.size(); ++i) {
    Aria2Status& status = statuses[i];
    const Aria2Followed& row = rows[i];
    if (status.state != Aria2State::missing) {
      if (IsFinished(status.state)) listener_.Take(row.gid);  // nothing more to hear
      continue;
    }
    if (const auto end = listener_.Take(row.gid)) {
      // What aria2 said of it before it forgot it, with the end it announced.
      Aria2Status ended = row.last.gid.empty() ? status : row.last;
      ended.state = StateOfEnd(*end);
      ended.downloadSpeed = 0;
      if (*end == Aria2End::complete && ended.totalLength != 0)
        ended.completedLength = ended.totalLength;
      if (*end != Aria2End::error) ended.errorMessage.clear();
      status = std::move(ended);
    } else if (row.epoch != 0 && row.epoch == epoch) {
      // Heard from before its hand-off until now, so its end is on its way
      // (the announcement and the answer travel apart).
      status = row.last.gid.empty() ? Aria2Status{row.gid, Aria2State::waiting} : row.last;
    }
  }
  return answer;
}

}  // namespace tessaly
