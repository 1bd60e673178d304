#pragma once
// A local stand-in for the file-hosting service, on loopback only: download
// pages, captcha images tied to a session cookie, and the confirmation form
// that answers with the three download addresses or, for a wrong captcha,
// without them; and the files themselves, only to the session that solved
// the file's captcha and with a Referer on the service.

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace tessaly::demo {

// One request for a file, as the service saw it.
struct DownloadRequest {
  std::string path;  // as sent, still percent-encoded
  std::string cookie;
  std::string referer;
  std::string userAgent;
  std::string range;
  int status = 0;
};

// A captcha as the service drew it.
struct IssuedCaptcha {
  std::string session;
  std::string fileId;  // the "fid" it was asked for
  std::string code;
  std::string png;
};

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
  // The session cookie's value that last solved the captcha of a file, empty
  // when none did.
  std::string SolvedSession(const std::string& fileId) const;
  // How many sessions the service has handed out a cookie for.
  int SessionsIssued() const { return sessionsIssued_; }
  // How many requests for a path (without its query) reached the service, and
  // how many of those it has answered, any answer delay passed: the signs a
  // test waits for.
  int RequestsReceived(const std::string& path) const;
  int RequestsAnswered(const std::string& path) const;
  // Every request for a file so far, oldest first.
  std::vector<DownloadRequest> DownloadRequests() const;
  // A pause after each piece of a file sent, so that a test can act while a
  // download is under way.
  void SetPiecePause(std::chrono::milliseconds pause) { piecePause_ = pause; }
  // A pause before every answer, as a service across the internet takes.
  void SetAnswerDelay(std::chrono::milliseconds delay) { answerDelay_ = delay; }
  // From now on a file asked for by the session that solved it, from a page on
  // the service, is answered with a redirect to the same path under `origin`
  // (a StorageHost), as a service hands its downloads on to a storage host.
  // An empty origin serves the files here again.
  void SetDownloadsMovedTo(std::string origin);
  // Called with each captcha before it is sent, on the server's threads; set
  // it before Start.
  void SetCaptchaObserver(std::function<void(const IssuedCaptcha&)> observer) {
    captchaObserver_ = std::move(observer);
  }

 private:
  void Route();
  void ServeFile(const httplib::Request& request, httplib::Response& response);

  int port_;
  std::unique_ptr<httplib::Server> server_;
  std::thread listener_;
  mutable std::mutex mutex_;
  // Keyed by session and file id: parallel retrievals in one session each
  // keep their own captcha, and for one file the last one drawn counts.
  std::map<std::pair<std::string, std::string>, std::string> captchaBySessionAndFile_;
  std::string lastCode_;
  std::map<std::string, std::string> solvedSessionByFile_;
  std::set<std::pair<std::string, std::string>> solved_;  // (session, file id)
  std::vector<DownloadRequest> downloads_;
  std::map<std::string, std::pair<int, int>> countsByPath_;  // received, answered
  std::atomic<std::chrono::milliseconds> piecePause_{std::chrono::milliseconds(0)};
  std::atomic<std::chrono::milliseconds> answerDelay_{std::chrono::milliseconds(0)};
  std::function<void(const IssuedCaptcha&)> captchaObserver_;
  std::string movedTo_;
  std::atomic<int> sessionsIssued_{0};
  std::atomic<bool> stopping_{false};
};

}  // namespace tessaly::demo
