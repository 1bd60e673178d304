#pragma once
// A local stand-in for the file-hosting service, on loopback only: download
// pages, captcha images tied to a session cookie, and the confirmation form
// that answers with the three download addresses or, for a wrong captcha,
// without them.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace tessaly::demo {

class DemoService {
 public:
  // Port 0 takes any free port.
  explicit DemoService(int port = 0);
  ~DemoService();
  DemoService(const DemoService&) = delete;
  DemoService& operator=(const DemoService&) = delete;

  // False when the port could not be bound.
  bool Start();
  void Stop();
  int Port() const { return port_; }
  std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }

  // The code of the captcha drawn last, for tests that play the user.
  std::string LastCaptchaCode() const;

 private:
  void Route();

  int port_;
  std::unique_ptr<httplib::Server> server_;
  std::thread listener_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> captchaBySession_;
  std::string lastCode_;
};

}  // namespace tessaly::demo
