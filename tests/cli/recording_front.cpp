#include "tests/cli/recording_front.h"

#include <httplib.h>

#include <chrono>
#include <fstream>
#include <random>

#include "image/captcha_image.h"

namespace tessaly::cli::testing {
namespace {

constexpr const char* kFrontCookie = "FRONT";

std::string CookieValue(const httplib::Request& request, const std::string& name) {
  const std::string cookies = request.get_header_value("Cookie");
  const std::string marker = name + "=";
  std::size_t at = cookies.find(marker);
  if (at == std::string::npos) return {};
  at += marker.size();
  return cookies.substr(at, cookies.find(';', at) - at);
}

// The client's front session, or a new one announced with a cookie.
std::string ClientOf(const httplib::Request& request, httplib::Response& response) {
  std::string client = CookieValue(request, kFrontCookie);
  if (client.empty()) {
    static std::mutex mutex;
    static std::mt19937_64 random{std::random_device{}()};
    std::lock_guard lock(mutex);
    client = std::to_string(random());
    response.set_header("Set-Cookie", std::string(kFrontCookie) + "=" + client + "; path=/");
  }
  return client;
}

void Pass(const httplib::Result& answer, httplib::Response& response) {
  if (!answer) {
    response.status = 502;
    return;
  }
  response.status = answer->status;
  response.set_content(answer->body, answer->get_header_value("Content-Type"));
}

}  // namespace

RecordingFront::RecordingFront(demo::DemoService& service, std::string codeDir)
    : service_(service),
      codeDir_(std::move(codeDir)),
      server_(std::make_unique<httplib::Server>()) {
  server_->Get(
      R"(/file/([^/?#]+))", [this](const httplib::Request& request, httplib::Response& response) {
        const std::string client = ClientOf(request, response);
        const std::string id = request.matches[1];
        httplib::Client demo(service_.Host());
        Pass(demo.Get(("/file/" + id).c_str(), {{"Cookie", DemoSession(client, id)}}), response);
      });
  server_->Get(
      "/randcodeV2.php", [this](const httplib::Request& request, httplib::Response& response) {
        const std::string client = ClientOf(request, response);
        const std::string id = request.get_param_value("fid");
        httplib::Client demo(service_.Host());
        std::lock_guard turn(captchaTurn_);
        const auto answer =
            demo.Get(("/randcodeV2.php?fid=" + id).c_str(), {{"Cookie", DemoSession(client, id)}});
        Pass(answer, response);
        if (!answer) return;
        Bytes jpeg;
        if (!ReencodeImage(Bytes(answer->body), 2, {}, &jpeg)) return;
        int number = 0;
        {
          std::lock_guard lock(mutex_);
          number = ++captchas_;
        }
        const std::string stem = codeDir_ + "/" + std::to_string(number);
        std::ofstream(stem + ".code") << service_.LastCaptchaCode() << "\n";
        std::ofstream(stem + ".jpg", std::ios::binary) << jpeg.str();
      });
  server_->Post("/guest_loginV2.php",
                [this](const httplib::Request& request, httplib::Response& response) {
                  const std::string client = ClientOf(request, response);
                  const std::string id = request.get_param_value("file_id");
                  httplib::Client demo(service_.Host());
                  Pass(demo.Post("/guest_loginV2.php", {{"Cookie", DemoSession(client, id)}},
                                 request.body, "application/x-www-form-urlencoded"),
                       response);
                });
}

RecordingFront::~RecordingFront() {
  server_->stop();
  if (listener_.joinable()) listener_.join();
}

bool RecordingFront::Start() {
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) return false;
  listener_ = std::thread([this] { server_->listen_after_bind(); });
  for (int wait = 0; wait < 5000 && !server_->is_running(); ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return server_->is_running();
}

int RecordingFront::CaptchasServed() const {
  std::lock_guard lock(mutex_);
  return captchas_;
}

std::string RecordingFront::DemoSession(const std::string& client, const std::string& fileId) {
  const std::string key = client + "/" + fileId;
  {
    std::lock_guard lock(mutex_);
    if (auto it = demoCookies_.find(key); it != demoCookies_.end()) return it->second;
  }
  // A fresh demo session: the demo's own Set-Cookie on a page request.
  httplib::Client demo(service_.Host());
  std::string cookie;
  const auto page = demo.Get(("/file/" + fileId).c_str());
  if (page && page->has_header("Set-Cookie")) {
    const std::string line = page->get_header_value("Set-Cookie");
    cookie = line.substr(0, line.find(';'));
  }
  std::lock_guard lock(mutex_);
  return demoCookies_.emplace(key, cookie).first->second;
}

std::string SolverScript(const std::string& codeDir) {
  return "#!/bin/sh\n"
         "echo \"$1 $(stat -c %a \"$1\")\" >> '" +
         codeDir +
         "/seen'\n"
         "for picture in '" +
         codeDir +
         "'/*.jpg; do\n"
         "  if cmp -s \"$picture\" \"$1\"; then cat \"${picture%.jpg}.code\"; exit 0; fi\n"
         "done\n"
         "exit 3\n";
}

}  // namespace tessaly::cli::testing
