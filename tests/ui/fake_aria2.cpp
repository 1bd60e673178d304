/*
 * Answers JSON-RPC requests from an in-memory table of downloads, so that a test can steer what a
 * client sees and count what it asked. Each HTTP request reaches Answer, which unpacks a
 * system.multicall or takes a single call, lets Call work on the maps keyed by gid, and then
 * tallies the methods the request carried. Tests change and read the same maps through the public
 * methods. One mutex guards that state: public methods and Answer lock it, while Call, Made and
 * FollowIfComplete expect it to be held already.
 */
#include "tests/ui/fake_aria2.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "tests/support/time_scale.h"

namespace tessaly::testing {
namespace {

using Json = nlohmann::json;

// The "code" key is what Answer recognises a failure by, so no successful result may carry a key
// of that name.
Json Error(const std::string& message) { return {{"code", 1}, {"message", message}}; }

}  // namespace

// The handler uses the other fields through this. They are ready before the first request because
// server_ is declared last and so is constructed last.
FakeAria2::FakeAria2()
    : server_([this](const RecordedRequest& request, Connection& connection) {
        Answer(request, connection);
      }) {}

void FakeAria2::SetNewState(const std::string& state) {
  const std::lock_guard<std::mutex> lock(mutex_);
  newState_ = state;
}

void FakeAria2::RefuseAdding(const std::string& message) {
  const std::lock_guard<std::mutex> lock(mutex_);
  refusal_ = message;
}

void FakeAria2::StallRefreshes() {
  const std::lock_guard<std::mutex> lock(mutex_);
  stallRefreshes_ = true;
}

// Both values are read when the follower is made, not when the magnet link is added, so a metadata
// download still under way takes the latest ones. An empty state turns following off for links
// added later.
void FakeAria2::FollowMagnets(const std::string& state, const std::string& name) {
  const std::lock_guard<std::mutex> lock(mutex_);
  magnetFollowerState_ = state;
  magnetFollowerName_ = name;
}

// An unknown gid, a plain download and a metadata download still without a follower all give "".
std::string FakeAria2::FollowerOf(const std::string& gid) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto it = followerOf_.find(gid);
  return it != followerOf_.end() ? it->second : std::string();
}

int FakeAria2::StatusAsksOf(const std::string& gid) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto it = statusAsks_.find(gid);
  return it != statusAsks_.end() ? it->second : 0;
}

// Needs mutex_ held. A gid is 16 hex digits plus the terminator, hence 17 characters: the first
// one, from 0x1000, is "0000000000001000". The length is fixed here, so SetNewLength does not
// touch downloads already made.
std::string FakeAria2::Made(const std::string& state) {
  char made[17];
  std::snprintf(made, sizeof made, "%016x", nextGid_++);
  states_[made] = state;
  lengths_[made] = newLength_;
  return made;
}

// Needs mutex_ held. The check for an empty follower keeps a download set to "complete" twice from
// getting two. Made adds to other maps, so the iterator into followerOf_ stays good.
void FakeAria2::FollowIfComplete(const std::string& gid) {
  const auto metadata = followerOf_.find(gid);
  if (metadata == followerOf_.end() || !metadata->second.empty() || states_[gid] != "complete")
    return;
  const std::string follower = Made(magnetFollowerState_);
  names_[follower] = magnetFollowerName_;
  metadata->second = follower;
}

std::string FakeAria2::StateOf(const std::string& gid) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto it = states_.find(gid);
  return it != states_.end() ? it->second : std::string();
}

// A follower counts as well: after a magnet link added as "complete" this is the follower's gid,
// not the metadata download's. Before any download it gives "0000000000000fff", which names none.
std::string FakeAria2::LastGid() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  char gid[17];
  std::snprintf(gid, sizeof gid, "%016x", nextGid_ - 1);
  return gid;
}

std::vector<nlohmann::json> FakeAria2::AddedUris() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return added_;
}

std::vector<nlohmann::json> FakeAria2::AddedOptions() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return addedOptions_;
}

std::vector<std::string> FakeAria2::Calls() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

// Takes no lock itself because Calls does, and std::mutex cannot be locked twice by one thread.
int FakeAria2::CountOf(const std::string& method) const {
  const std::vector<std::string> calls = Calls();
  return static_cast<int>(std::count(calls.begin(), calls.end(), method));
}

void FakeAria2::SetState(const std::string& gid, const std::string& state) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // Forgetting drops only the state; the name, length and follower stay in their maps. An empty
  // state is what makes tellStatus answer "not found".
  if (state.empty())
    states_.erase(gid);
  else
    states_[gid] = state;
  FollowIfComplete(gid);
}

void FakeAria2::SetNewLength(std::uint64_t bytes) {
  const std::lock_guard<std::mutex> lock(mutex_);
  newLength_ = bytes;
}

int FakeAria2::Requests() const { return static_cast<int>(server_.Requests().size()); }

int FakeAria2::RequestsWith(const std::string& method) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto it = requestsWith_.find(method);
  return it != requestsWith_.end() ? it->second : 0;
}

// One lock covers both counts, so no request can slip in between them. A multicall with three
// tellStatus calls adds 1 to requests and 3 to calls.
FakeAria2::Tally FakeAria2::TallyOf(const std::string& method) const {
  std::lock_guard lock(mutex_);
  Tally tally;
  const auto it = requestsWith_.find(method);
  tally.requests = it != requestsWith_.end() ? it->second : 0;
  tally.calls = static_cast<int>(std::count(calls_.begin(), calls_.end(), method));
  return tally;
}

Json FakeAria2::Call(const std::string& method, const Json& params) {
  // Recorded before anything is decided, so refused and unknown calls count too.
  calls_.push_back(method);
  // The gid: the first string that is not the "token:..." secret (which a
  // client without a secret leaves out).
  std::string gid;
  for (const Json& param : params)
    if (param.is_string() && param.get<std::string>().rfind("token:", 0) != 0) {
      gid = param.get<std::string>();
      break;
    }
  const auto known = states_.find(gid);
  const std::string state = known != states_.end() ? known->second : "";
  if (method == "aria2.getVersion") return {{"version", "1.37.0"}};
  if (method == "aria2.addUri") {
    // A refused addUri leaves no download and no entry in added_, though the call is already
    // recorded.
    if (!refusal_.empty()) return Error(refusal_);
    // The URI list: the first array, whether a "token:..." comes before it or
    // not; the options object after it.
    const auto uris = std::find_if(params.begin(), params.end(),
                                   [](const Json& param) { return param.is_array(); });
    Json options = Json::object();
    if (uris != params.end()) {
      if (std::next(uris) != params.end() && std::next(uris)->is_object())
        options = *std::next(uris);
      // Both lists grow together, so the same index in AddedUris and AddedOptions means the same
      // call.
      added_.push_back(*uris);
      addedOptions_.push_back(options);
    }
    const std::string made = Made(newState_);
    // aria2 names the file by the "out" option.
    if (options.contains("out") && options["out"].is_string())
      names_[made] = options["out"].get<std::string>();
    // Only the first URI decides; rfind with position 0 tests for a prefix.
    const bool magnet = uris != params.end() && !uris->empty() && uris->front().is_string() &&
                        uris->front().get<std::string>().rfind("magnet:", 0) == 0;
    if (magnet && !magnetFollowerState_.empty()) {
      // Replaces a name taken from "out". The empty follower marks this as a metadata download,
      // and if new downloads start as "complete" the next call makes the follower at once.
      names_[made] = "[METADATA]e1061849e2ad99faf628fade1f9c8d1ac0c6e4fb";
      followerOf_[made] = "";
      FollowIfComplete(made);
    }
    return made;
  }
  if (method == "aria2.tellStatus") {
    // Counted before the lookup, so asking about a forgotten download shows up as well.
    ++statusAsks_[gid];
    if (state.empty()) return Error("GID " + gid + " is not found");
    const auto name = names_.find(gid);
    const std::uint64_t length = lengths_.count(gid) > 0 ? lengths_[gid] : 1 << 20;
    // With the default length of 1048576, "complete" reports 1048576 bytes, "paused" 262144 and
    // every other state 524288.
    const std::uint64_t done = state == "complete" ? length
                               : state == "paused" ? length / 4
                                                   : length / 2;
    // Lengths and speed are sent as strings, as aria2 does, so a client has to parse them.
    Json status = {
        {"gid", gid},
        {"status", state},
        {"totalLength", std::to_string(length)},
        {"completedLength", std::to_string(done)},
        {"downloadSpeed", state == "active" ? "2048" : "0"},
        {"files", Json::array({{{"path", "/downloads/" + (name != names_.end()
                                                              ? name->second
                                                              : std::string("file.bin"))}}})}};
    if (state == "error") status["errorMessage"] = "Network problem has occurred";
    if (const auto metadata = followerOf_.find(gid);
        metadata != followerOf_.end() && !metadata->second.empty())
      status["followedBy"] = Json::array({metadata->second});
    return status;
  }
  if (method == "aria2.pause" && (state == "active" || state == "waiting")) {
    states_[gid] = "paused";
    return gid;
  }
  if (method == "aria2.unpause" && state == "paused") {
    states_[gid] = "active";
    return gid;
  }
  // The entry stays as "removed", so tellStatus still finds it until removeDownloadResult erases
  // it.
  if (method == "aria2.remove" && (state == "active" || state == "waiting" || state == "paused")) {
    states_[gid] = "removed";
    return gid;
  }
  if (method == "aria2.removeDownloadResult" &&
      (state == "complete" || state == "error" || state == "removed")) {
    states_.erase(gid);
    return "OK";
  }
  // Reached by unknown methods and by calls the state does not allow, such as pausing a download
  // that is already paused.
  return Error("cannot " + method + " GID#" + gid);
}

void FakeAria2::Answer(const RecordedRequest& request, Connection& connection) {
  // With exceptions turned off, bad JSON gives a discarded value that is not an object, so it gets
  // the 400 below and no call is recorded.
  const Json call = Json::parse(request.body, nullptr, false);
  if (!call.is_object() || !call.contains("method") || !call["method"].is_string()) {
    connection.Respond(400, "not JSON-RPC");
    return;
  }
  const std::string method = call["method"];
  const Json params = call.value("params", Json::array());
  const auto failed = [](const Json& result) {
    return result.is_object() && result.contains("code");
  };
  // A unique_lock, because it has to be released before the connection is used: a slow client must
  // not block the test's own getters.
  std::unique_lock<std::mutex> lock(mutex_);
  const std::size_t first = calls_.size();
  Json answer = {{"jsonrpc", "2.0"}, {"id", call.value("id", Json())}};
  if (method == "system.multicall" && params.size() == 1 && params[0].is_array()) {
    // This scan comes before any call is run, so a stalled request changes no download. It returns
    // ahead of the tally at the end, which is why it records one tellStatus call and one request
    // by hand.
    for (const Json& inner : params[0])
      if (inner.value("methodName", "") == "aria2.tellStatus" && stallRefreshes_) {
        calls_.push_back("aria2.tellStatus");
        ++requestsWith_["aria2.tellStatus"];
        lock.unlock();
        connection.Stall(Scaled(std::chrono::seconds(60)));
        return;
      }
    Json results = Json::array();
    for (const Json& inner : params[0]) {
      const Json result = Call(inner.value("methodName", ""), inner.value("params", Json::array()));
      // In a multicall a success is wrapped in a one-element array and an error stays a bare
      // object, which is how the client tells them apart.
      results.push_back(failed(result) ? result : Json::array({result}));
    }
    answer["result"] = results;
  } else {
    const Json result = Call(method, params);
    answer[failed(result) ? "error" : "result"] = result;
  }
  // Takes the calls this request added and reduces them to distinct names: tellStatus, tellStatus,
  // getVersion raises each of the two methods by one. The lock has been held since first was read,
  // so no other request's calls are among them.
  std::vector<std::string> carried(calls_.begin() + static_cast<std::ptrdiff_t>(first),
                                   calls_.end());
  std::sort(carried.begin(), carried.end());
  carried.erase(std::unique(carried.begin(), carried.end()), carried.end());
  for (const std::string& each : carried) ++requestsWith_[each];
  lock.unlock();
  connection.Respond(200, answer.dump(), "Content-Type: application/json-rpc\r\n");
}

}  // namespace tessaly::testing
