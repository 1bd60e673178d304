#include "tests/ui/fake_aria2.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "tests/support/time_scale.h"

namespace tessaly::testing {
namespace {

using Json = nlohmann::json;

Json Error(const std::string& message) { return {{"code", 1}, {"message", message}}; }

}  // namespace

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

std::string FakeAria2::StateOf(const std::string& gid) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto it = states_.find(gid);
  return it != states_.end() ? it->second : std::string();
}

std::string FakeAria2::LastGid() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  char gid[17];
  std::snprintf(gid, sizeof gid, "%016x", nextGid_ - 1);
  return gid;
}

std::vector<std::string> FakeAria2::Calls() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

int FakeAria2::CountOf(const std::string& method) const {
  const std::vector<std::string> calls = Calls();
  return static_cast<int>(std::count(calls.begin(), calls.end(), method));
}

void FakeAria2::Answer(const RecordedRequest& request, Connection& connection) {
  const Json call = Json::parse(request.body, nullptr, false);
  if (!call.is_object() || !call.contains("method") || !call["method"].is_string()) {
    connection.Respond(400, "not JSON-RPC");
    return;
  }
  const std::string method = call["method"];
  const Json params = call.value("params", Json::array());
  std::unique_lock<std::mutex> lock(mutex_);
  calls_.push_back(method);
  Json answer = {{"jsonrpc", "2.0"}, {"id", call.value("id", Json())}};
  // Each call's first parameter is the "token:..." secret, then the gid.
  std::string gid;
  if (params.size() > 1 && params[1].is_string()) gid = params[1].get<std::string>();
  const auto known = states_.find(gid);
  const std::string state = known != states_.end() ? known->second : "";
  if (method == "aria2.addUri") {
    if (!refusal_.empty()) {
      answer["error"] = Error(refusal_);
    } else {
      char made[17];
      std::snprintf(made, sizeof made, "%016x", nextGid_++);
      states_[made] = newState_;
      answer["result"] = made;
    }
  } else if (method == "system.multicall") {
    if (stallRefreshes_) {
      lock.unlock();
      connection.Stall(Scaled(std::chrono::seconds(60)));
      return;
    }
    Json results = Json::array();
    for (const Json& inner : params.at(0)) {
      const std::string asked = inner["params"][1];
      const auto it = states_.find(asked);
      if (it == states_.end()) {
        results.push_back(Error("GID " + asked + " is not found"));
        continue;
      }
      Json status = {{"gid", asked},
                     {"status", it->second},
                     {"totalLength", "1048576"},
                     {"completedLength", it->second == "complete" ? "1048576" : "524288"},
                     {"downloadSpeed", it->second == "active" ? "2048" : "0"},
                     {"files", Json::array({{{"path", "/downloads/file.bin"}}})}};
      if (it->second == "error") status["errorMessage"] = "Network problem has occurred";
      results.push_back(Json::array({status}));
    }
    answer["result"] = results;
  } else if (method == "aria2.pause" && (state == "active" || state == "waiting")) {
    states_[gid] = "paused";
    answer["result"] = gid;
  } else if (method == "aria2.unpause" && state == "paused") {
    states_[gid] = "active";
    answer["result"] = gid;
  } else if (method == "aria2.remove" &&
             (state == "active" || state == "waiting" || state == "paused")) {
    states_[gid] = "removed";
    answer["result"] = gid;
  } else if (method == "aria2.removeDownloadResult" &&
             (state == "complete" || state == "error" || state == "removed")) {
    states_.erase(gid);
    answer["result"] = "OK";
  } else {
    answer["error"] = Error("cannot " + method + " GID#" + gid);
  }
  lock.unlock();
  connection.Respond(200, answer.dump(), "Content-Type: application/json-rpc\r\n");
}

}  // namespace tessaly::testing
