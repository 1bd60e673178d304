#include "demo/demo_service.h"

#include <httplib.h>

#include <chrono>
#include <optional>

#include "demo/captcha_picture.h"
#include "demo/demo_files.h"
#include "demo/demo_pages.h"
#include "demo/http_helpers.h"

namespace tessaly::demo {

DemoService::DemoService(int port) : port_(port), server_(std::make_unique<httplib::Server>()) {
  // cpp-httplib writes an answer's header and body apart; with Nagle's rule on
  // a kept-alive connection the body would wait for the client's delayed
  // acknowledgement (40 ms) on every answer.
  server_->set_tcp_nodelay(true);
  // A connection kept alive holds a stop until it has been idle this long, and
  // libcurl keeps its connections for the whole process: a second is enough
  // for a person's next click and keeps a stop from waiting five.
  server_->set_keep_alive_timeout(1);
  Route();
}

// The listener must be joined before the members go: its thread uses server_, and destroying a
// joinable std::thread ends the program.
DemoService::~DemoService() { Stop(); }

bool DemoService::Start() {
  if (port_ == 0) {
    // The port the system chose replaces the 0, so that Port and Host give the real one after
    // Start.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return false;
  } else if (!server_->bind_to_port("127.0.0.1", port_)) {
    return false;
  }
  // The socket already listens: connections wait in its queue until accepted.
  listener_ = std::thread([this] { server_->listen_after_bind(); });
  // A stop that came before the accept loop runs would be missed by the
  // server, and joining the listener would then wait for ever.
  for (int wait = 0; wait < 5000 && !server_->is_running(); ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

// The flag is set first so that running transfers end soon, and the join comes last because the
// listener returns once the server has stopped. A second call, such as the destructor's after an
// explicit stop, finds nothing left to join.
void DemoService::Stop() {
  stopping_ = true;  // a file being sent stops at its next piece
  server_->stop();
  if (listener_.joinable()) listener_.join();
}

std::string DemoService::LastCaptchaCode() const {
  std::lock_guard lock(mutex_);
  return lastCode_;
}

void DemoService::SetDownloadsMovedTo(std::string origin) {
  std::lock_guard lock(mutex_);
  movedTo_ = std::move(origin);
}

std::string DemoService::SolvedSession(const std::string& fileId) const {
  std::lock_guard lock(mutex_);
  const auto it = solvedSessionByFile_.find(fileId);
  return it == solvedSessionByFile_.end() ? std::string() : it->second;
}

int DemoService::RequestsReceived(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const auto it = countsByPath_.find(path);
  return it == countsByPath_.end() ? 0 : it->second.first;
}

int DemoService::RequestsAnswered(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const auto it = countsByPath_.find(path);
  return it == countsByPath_.end() ? 0 : it->second.second;
}

std::vector<DownloadRequest> DemoService::DownloadRequests() const {
  std::lock_guard lock(mutex_);
  return downloads_;
}

void DemoService::ServeFile(const httplib::Request& request, httplib::Response& response) {
  DownloadRequest seen{request.target, request.get_header_value("Cookie"),
                       request.get_header_value("Referer"), request.get_header_value("User-Agent"),
                       request.get_header_value("Range")};
  const auto answer = [&](int status) {
    response.status = status;
    seen.status = status;
    std::lock_guard lock(mutex_);
    downloads_.push_back(seen);
  };

  // The path arrives percent-decoded: the name must be the file's own UTF-8 name.
  const DemoFile* file = FindDemoFile(request.matches[1]);
  if (file == nullptr || request.matches[2] != file->hashKey || request.matches[3] != file->name) {
    answer(404);
    response.set_content(Page("文件不存在", "", "<p>文件不存在或已被删除</p>"), kHtml);
    return;
  }
  const std::string session = SessionOf(request);
  const std::string origin = "http://" + request.get_header_value("Host");
  const std::string& referer = seen.referer;
  const bool fromService =
      referer == origin || referer.compare(0, origin.size() + 1, origin + "/") == 0;
  bool solved = false;
  {
    std::lock_guard lock(mutex_);
    solved = !session.empty() && solved_.count({session, file->id}) > 0;
  }
  if (!solved || !fromService) {
    answer(403);
    response.set_content(Page("禁止访问", "", "<p>请从下载页面输入验证码后下载</p>"), kHtml);
    return;
  }
  std::string movedTo;
  {
    std::lock_guard lock(mutex_);
    movedTo = movedTo_;
  }
  if (!movedTo.empty()) {
    response.set_header("Location", movedTo + request.target);
    answer(302);
    return;
  }

  // cpp-httplib's own range handling sends more bytes than the file holds for
  // a range past its end; the ranges are answered here and its copy emptied.
  const_cast<httplib::Request&>(request).ranges.clear();
  const auto range = RequestedRange(seen.range, file->size);
  ByteRange part{0, file->size};
  if (range.has_value()) {
    if (!range->has_value()) {
      response.set_header("Content-Range", "bytes */" + std::to_string(file->size));
      answer(416);
      return;
    }
    part = **range;
    response.set_header("Content-Range", "bytes " + std::to_string(part.first) + "-" +
                                             std::to_string(part.first + part.length - 1) + "/" +
                                             std::to_string(file->size));
  }
  response.set_header("Accept-Ranges", "bytes");
  response.set_header("Content-Disposition", ContentDisposition(file->name));
  answer(range.has_value() ? 206 : 200);
  // Streamed piece by piece: the file is never held whole.
  response.set_content_provider(
      static_cast<std::size_t>(part.length), "application/octet-stream",
      [this, file, first = part.first](std::size_t offset, std::size_t length,
                                       httplib::DataSink& sink) {
        if (stopping_) return false;
        constexpr std::size_t kPiece = 64 * 1024;
        const std::string piece = FileContent(*file, first + offset, std::min(length, kPiece));
        if (!sink.write(piece.data(), piece.size())) return false;
        const auto pause = piecePause_.load();
        if (pause.count() > 0) std::this_thread::sleep_for(pause);
        return !stopping_;
      });
}

void DemoService::Route() {
  server_->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
    {
      std::lock_guard lock(mutex_);
      ++countsByPath_[request.path].first;
    }
    const auto delay = answerDelay_.load();
    if (delay.count() > 0) std::this_thread::sleep_for(delay);
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server_->set_post_routing_handler([this](const httplib::Request& request, httplib::Response&) {
    std::lock_guard lock(mutex_);
    ++countsByPath_[request.path].second;
  });

  server_->Get("/", [](const httplib::Request&, httplib::Response& response) {
    std::string list = "<h1>Tessaly demo service</h1>\n<ul>\n";
    for (const DemoFile& file : DemoFiles())
      list += "<li><a href=\"/file/" + file.id + "\">/file/" + file.id + "</a> " + file.name +
              "</li>\n";
    response.set_content(Page("Tessaly demo", "", list + "</ul>"), kHtml);
  });

  server_->Get(
      R"(/file/([^/?#]+))", [this](const httplib::Request& request, httplib::Response& response) {
        EnsureSession(request, response, sessionsIssued_);
        const DemoFile* file = FindDemoFile(request.matches[1]);
        if (file == nullptr) {
          response.status = 404;
          response.set_content(Page("文件不存在", "", "<p>文件不存在或已被删除</p>"), kHtml);
          return;
        }
        response.set_content(DownloadPage(*file), kHtml);
      });

  server_->Get("/randcodeV2.php",
               [this](const httplib::Request& request, httplib::Response& response) {
                 const std::string session = EnsureSession(request, response, sessionsIssued_);
                 const std::string fileId = request.get_param_value("fid");
                 const std::string code = RandomText("ABCDEFGHJKLMNPQRSTUVWXYZ23456789", 4);
                 {
                   std::lock_guard lock(mutex_);
                   captchaBySessionAndFile_[{session, fileId}] = code;
                   lastCode_ = code;
                 }
                 std::string png = CaptchaPng(code);
                 if (captchaObserver_) captchaObserver_({session, fileId, code, png});
                 response.set_header("Cache-Control", "no-store");
                 response.set_content(png, "image/png");
               });

  server_->Post("/guest_loginV2.php", [this](const httplib::Request& request,
                                             httplib::Response& response) {
    const std::string session = SessionOf(request);
    const std::string fileId = request.get_param_value("file_id");
    std::string expected;
    {
      std::lock_guard lock(mutex_);
      auto it = captchaBySessionAndFile_.find({session, fileId});
      if (it != captchaBySessionAndFile_.end()) expected = it->second;
    }
    const DemoFile* file = FindDemoFile(fileId);
    const bool accepted = !session.empty() && !expected.empty() && file != nullptr &&
                          request.get_param_value("hash_key") == file->hashKey &&
                          EqualsIgnoringCase(request.get_param_value("randcode"), expected);
    if (!accepted) {
      response.set_content(Page("验证码错误", "", "<p>验证码错误，请返回重新输入</p>"), kHtml);
      return;
    }
    {
      std::lock_guard lock(mutex_);
      solved_.insert({session, file->id});
      solvedSessionByFile_[file->id] = session;
    }
    response.set_content(ResultPage("http://" + request.get_header_value("Host"), *file), kHtml);
  });

  server_->Get(R"(/download/([^/]+)/([^/]+)/([^/]+))",
               [this](const httplib::Request& request, httplib::Response& response) {
                 ServeFile(request, response);
               });

  server_->Get("/tessaly", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(Page("Tessaly", "", "<h1>Tessaly</h1><p>和广告说再见</p>"), kHtml);
  });
  server_->Get("/sponsor", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(Page("支持作者", "", "<h1>谢谢支持</h1>"), kHtml);
  });
}

}  // namespace tessaly::demo
