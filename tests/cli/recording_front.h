#pragma once
// A loopback front for the demo service that lets a solver script answer
// captchas without reading them, whatever the order in which parallel jobs
// ask:
// - every captcha request goes to the demo service on its own (one at a time),
//   so the demo's last code is that captcha's code;
// - the picture is re-encoded to JPEG exactly as the captcha step does and
//   stored with its code in a directory, where the solver finds its picture's
//   twin byte for byte and prints the code beside it;
// - each file id of each client gets a demo session of its own, so captchas
//   of parallel jobs do not replace each other (the demo keeps one captcha per
//   session). The client still has to carry the front's cookie from the page
//   to the captcha and the form, or its answers are refused.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "demo/demo_service.h"

namespace httplib {
class Server;
}

namespace tessaly::cli::testing {

class RecordingFront {
 public:
  RecordingFront(demo::DemoService& service, std::string codeDir);
  ~RecordingFront();
  RecordingFront(const RecordingFront&) = delete;
  RecordingFront& operator=(const RecordingFront&) = delete;

  bool Start();
  std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }
  int CaptchasServed() const;

 private:
  std::string DemoSession(const std::string& client, const std::string& fileId);

  demo::DemoService& service_;
  std::string codeDir_;
  std::unique_ptr<httplib::Server> server_;
  std::thread listener_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::mutex captchaTurn_;
  std::map<std::string, std::string> demoCookies_;  // client + file id -> demo Cookie line
  int captchas_ = 0;
};

// A solver script for the directory: prints the code stored beside the twin
// of its picture, and notes each picture's path and mode in "seen".
std::string SolverScript(const std::string& codeDir);

}  // namespace tessaly::cli::testing
