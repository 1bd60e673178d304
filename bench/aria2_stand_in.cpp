#include "bench/aria2_stand_in.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace tessaly::bench {
namespace {

using Json = nlohmann::json;

constexpr std::uint64_t kLength = 64 << 20;
constexpr std::uint64_t kStep = 64 << 10;  // what an active download gains per status asked

Json Error(const std::string& message) { return {{"code", 1}, {"message", message}}; }

}  // namespace

Aria2StandIn::Aria2StandIn() : server_(std::make_unique<httplib::Server>()) {
  // An answer's header and body go out at once, as aria2 sends them, not a
  // delayed acknowledgement apart.
  server_->set_tcp_nodelay(true);
  server_->Post("/jsonrpc", [this](const httplib::Request& request, httplib::Response& response) {
    response.set_content(Answer(request.body), "application/json-rpc");
  });
}

Aria2StandIn::~Aria2StandIn() {
  server_->stop();
  if (listener_.joinable()) listener_.join();
}

bool Aria2StandIn::Start() {
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) return false;
  listener_ = std::thread([this] { server_->listen_after_bind(); });
  for (int wait = 0; wait < 5000 && !server_->is_running(); ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return server_->is_running();
}

std::string Aria2StandIn::RpcUrl() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/jsonrpc";
}

std::string Aria2StandIn::MakeGid() {
  // Each download starts somewhere else along its length.
  startAt_ = nextGid_ * 2654435761u % kLength;
  char gid[17];
  std::snprintf(gid, sizeof gid, "%016llx", static_cast<unsigned long long>(nextGid_++));
  return gid;
}

std::vector<std::string> Aria2StandIn::Add(int count) {
  const std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> gids;
  for (int i = 0; i < count; ++i) {
    gids.push_back(MakeGid());
    downloads_[gids.back()] = {"active", startAt_};
  }
  return gids;
}

std::string Aria2StandIn::TellStatusJson(const std::vector<std::string>& gids) {
  const Json keys = {"gid",           "status",       "totalLength", "completedLength",
                     "downloadSpeed", "errorMessage", "files"};
  Json calls = Json::array();
  for (const std::string& gid : gids)
    calls.push_back(
        {{"methodName", "aria2.tellStatus"}, {"params", Json::array({"token:s", gid, keys})}});
  return Json{{"jsonrpc", "2.0"},
              {"id", "tessaly"},
              {"method", "system.multicall"},
              {"params", Json::array({calls})}}
      .dump();
}

int Aria2StandIn::Requests() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

int Aria2StandIn::CallsOf(const std::string& method) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto it = calls_.find(method);
  return it != calls_.end() ? it->second : 0;
}

int Aria2StandIn::RequestsWith(const std::string& method) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto it = requestsWith_.find(method);
  return it != requestsWith_.end() ? it->second : 0;
}

std::string Aria2StandIn::StateOf(const std::string& gid) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto it = downloads_.find(gid);
  return it != downloads_.end() ? it->second.state : std::string();
}

std::string Aria2StandIn::Answer(const std::string& body) {
  const Json request = Json::parse(body, nullptr, false);
  if (!request.is_object() || !request.contains("method")) return Error("parse error").dump();
  const std::lock_guard<std::mutex> lock(mutex_);
  ++requests_;
  // One call: its result, or its error object.
  std::map<std::string, int> carried;
  const auto call = [&](const std::string& method, const Json& params) -> Json {
    ++calls_[method];
    if (carried[method]++ == 0) ++requestsWith_[method];
    // The first parameter is the "token:..." secret.
    const std::string gid = params.size() > 1 && params[1].is_string() ? params[1] : "";
    const auto it = downloads_.find(gid);
    if (method == "aria2.addUri") {
      const std::string made = MakeGid();
      downloads_[made] = {"active", startAt_};
      return made;
    }
    if (it == downloads_.end()) return Error("GID " + gid + " is not found");
    Download& download = it->second;
    if (method == "aria2.tellStatus") {
      const bool active = download.state == "active";
      if (active) download.completed = (download.completed + kStep) % kLength;
      const std::string name = "file-" + gid + ".bin";
      return Json{
          {"gid", gid},
          {"status", download.state},
          {"totalLength", std::to_string(kLength)},
          {"completedLength", std::to_string(download.completed)},
          {"downloadSpeed", active ? std::to_string(kStep + download.completed % 997) : "0"},
          {"files",
           Json::array(
               {{{"path", "/downloads/" + name},
                 {"uris", Json::array({{{"uri", "http://h/" + name}, {"status", "used"}}})}}})}};
    }
    const bool going = download.state == "active" || download.state == "waiting";
    if (method == "aria2.pause" && going) {
      download.state = "paused";
      return gid;
    }
    if (method == "aria2.unpause" && download.state == "paused") {
      download.state = "active";
      return gid;
    }
    if (method == "aria2.remove" && (going || download.state == "paused")) {
      download.state = "removed";
      return gid;
    }
    if (method == "aria2.removeDownloadResult" &&
        (download.state == "complete" || download.state == "error" ||
         download.state == "removed")) {
      downloads_.erase(it);
      return "OK";
    }
    return Error("cannot " + method + " GID#" + gid);
  };
  const std::string method = request["method"].is_string() ? request["method"] : "";
  const Json params = request.value("params", Json::array());
  Json answer = {{"jsonrpc", "2.0"}, {"id", request.value("id", Json())}};
  if (method == "system.multicall" && params.size() == 1 && params[0].is_array()) {
    Json results = Json::array();
    for (const Json& inner : params[0]) {
      const Json result = call(inner.value("methodName", ""), inner.value("params", Json::array()));
      results.push_back(result.is_object() && result.contains("code") ? result
                                                                      : Json::array({result}));
    }
    answer["result"] = std::move(results);
  } else {
    const Json result = call(method, params);
    answer[result.is_object() && result.contains("code") ? "error" : "result"] = result;
  }
  return answer.dump();
}

}  // namespace tessaly::bench
