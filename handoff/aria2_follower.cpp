#include "handoff/aria2_follower.h"

#include <limits>
#include <numeric>
#include <optional>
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

namespace {

// How many times a refresh follows a download on to those aria2 made from it
// (a magnet link's metadata to the torrent needs one), and how many
// downloads one row stands for at most: a peer that names a download as its
// own follower, or thousands, still ends the refresh.
constexpr int kDeepestFollowing = 4;
constexpr std::size_t kMostPerRow = 64;

std::uint64_t AddedUpTo(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

// Which part's state a row of several shows: one still running before one
// that ended, and a complete one only when all are.
int Weight(Aria2State state) {
  switch (state) {
    case Aria2State::active:
      return 8;
    case Aria2State::waiting:
      return 7;
    case Aria2State::paused:
      return 6;
    case Aria2State::unknown:
      return 5;
    case Aria2State::unreadable:
      return 4;
    case Aria2State::missing:
      return 3;
    case Aria2State::error:
      return 2;
    case Aria2State::removed:
      return 1;
    case Aria2State::complete:
      return 0;
  }
  return 0;
}

// The downloads a row stands for, shown as one: the first one's name, their
// lengths and speeds added.
Aria2Status Combined(std::vector<Aria2Status> parts) {
  if (parts.size() == 1) return std::move(parts.front());
  if (parts.empty()) return {};
  Aria2Status whole = parts.front();
  whole.totalLength = whole.completedLength = whole.downloadSpeed = 0;
  const Aria2Status* telling = &parts.front();
  for (const Aria2Status& part : parts) {
    whole.totalLength = AddedUpTo(whole.totalLength, part.totalLength);
    whole.completedLength = AddedUpTo(whole.completedLength, part.completedLength);
    whole.downloadSpeed = AddedUpTo(whole.downloadSpeed, part.downloadSpeed);
    if (Weight(part.state) > Weight(telling->state)) telling = &part;
  }
  whole.state = telling->state;
  whole.errorMessage = telling->errorMessage;
  return whole;
}

}  // namespace

Aria2Follower::Aria2Follower(Aria2Endpoint endpoint, int timeoutSeconds)
    : client_(endpoint, timeoutSeconds),
      listener_(endpoint.rpcUrl),
      timeoutSeconds_(timeoutSeconds) {}

bool Aria2Follower::Listen() { return listener_.Start(timeoutSeconds_); }

std::vector<std::string> Aria2Follower::FollowersOf(const std::string& gid) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> now = {gid};
  for (int depth = 0; depth < kDeepestFollowing; ++depth) {
    std::vector<std::string> next;
    bool followed = false;
    for (const std::string& each : now) {
      const auto it = followedBy_.find(each);
      if (it == followedBy_.end()) {
        next.push_back(each);
        continue;
      }
      followed = true;
      next.insert(next.end(), it->second.begin(), it->second.end());
    }
    if (!followed) break;
    if (next.size() > kMostPerRow) next.resize(kMostPerRow);
    now = std::move(next);
  }
  return now;
}

std::vector<std::string> Aria2Follower::Onward(const std::string& gid,
                                               const std::vector<std::string>& followedBy) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> onward;
  for (const std::string& follower : followedBy)
    if (follower != gid && followedBy_.count(follower) == 0) onward.push_back(follower);
  return onward;
}

void Aria2Follower::Settle(Aria2Status& status, const Aria2Followed& row, std::uint64_t epoch) {
  const std::string gid = status.gid;
  // What the row showed before, when it showed this download.
  const bool shownBefore = row.last.gid == gid;
  if (status.state != Aria2State::missing) {
    if (IsFinished(status.state)) listener_.Drop(gid);  // nothing more to hear
    return;
  }
  if (const auto end = listener_.Take(gid)) {
    // What aria2 said of it before it forgot it, with the end it announced.
    Aria2Status ended = shownBefore ? row.last : status;
    ended.state = StateOfEnd(*end);
    ended.downloadSpeed = 0;
    if (*end == Aria2End::complete && ended.totalLength != 0)
      ended.completedLength = ended.totalLength;
    if (*end != Aria2End::error) ended.errorMessage.clear();
    status = std::move(ended);
  } else if (row.epoch != 0 && row.epoch == epoch) {
    // Heard from before its hand-off until now, so its end is on its way
    // (the announcement and the answer travel apart).
    status = shownBefore ? row.last : Aria2Status{gid, Aria2State::waiting};
  }
}

Aria2Answer<std::vector<Aria2Status>> Aria2Follower::Refresh(
    const std::vector<Aria2Followed>& rows) {
  // Read before asking: a connection that breaks while aria2 answers may have
  // missed an end the answer no longer holds.
  const std::uint64_t epoch = listener_.Epoch();
  // For each row, the downloads it stands for in order, each with its status
  // once answered. A round asks only those still unanswered: a part answered
  // already keeps what it showed, and an end heard for it, once taken, is
  // never asked for again.
  struct Part {
    std::string gid;
    std::optional<Aria2Status> status;
  };
  std::vector<std::vector<Part>> parts(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::string& gid : FollowersOf(rows[i].gid)) parts[i].push_back({std::move(gid), {}});
  std::vector<std::size_t> open(rows.size());
  std::iota(open.begin(), open.end(), std::size_t{0});
  Aria2Answer<std::vector<Aria2Status>> answer;
  for (int round = 0; !open.empty(); ++round) {
    std::vector<Aria2StatusAsk> asks;
    for (const std::size_t i : open)
      for (const Part& part : parts[i])
        // A follower's files name it: the metadata's named only "[METADATA]...".
        if (!part.status) asks.push_back({part.gid, rows[i].wantsName || part.gid != rows[i].gid});
    answer = client_.TellStatuses(asks);
    if (!answer.ok()) return answer;
    std::vector<Aria2Status>& statuses = *answer.value;
    std::vector<std::size_t> followedOn;
    std::size_t k = 0;
    for (const std::size_t i : open) {
      std::vector<Part> next;
      bool followed = false;
      for (Part& part : parts[i]) {
        if (part.status) {
          next.push_back(std::move(part));
          continue;
        }
        Aria2Status status = k < statuses.size() ? std::move(statuses[k])
                                                 : Aria2Status{part.gid, Aria2State::unreadable};
        ++k;
        Settle(status, rows[i], epoch);
        if (status.state == Aria2State::complete && round + 1 < kDeepestFollowing) {
          std::vector<std::string> onward = Onward(part.gid, status.followedBy);
          if (!onward.empty()) {
            followed = true;
            for (const std::string& gid : onward) next.push_back({gid, {}});
            const std::lock_guard<std::mutex> lock(mutex_);
            followedBy_[part.gid] = std::move(onward);
            continue;
          }
        }
        next.push_back({std::move(part.gid), std::move(status)});
      }
      if (next.size() > kMostPerRow) next.resize(kMostPerRow);
      parts[i] = std::move(next);
      if (followed) followedOn.push_back(i);
    }
    open.swap(followedOn);
  }
  std::vector<Aria2Status> shown;
  shown.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::vector<Aria2Status> answered;
    for (Part& part : parts[i])
      if (part.status) answered.push_back(std::move(*part.status));
    const bool several = answered.size() > 1;
    shown.push_back(Combined(std::move(answered)));
    // No one of several downloads is the row's: it keeps its own gid.
    if (several) shown.back().gid = rows[i].gid;
  }
  answer.value = std::move(shown);
  return answer;
}

}  // namespace tessaly
