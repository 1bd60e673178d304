#include "demo/demo_service.h"

#include <gd.h>
#include <gdfontg.h>
#include <httplib.h>

#include <chrono>
#include <optional>
#include <random>

#include "demo/demo_files.h"

namespace tessaly::demo {
namespace {

constexpr const char* kSessionCookie = "PHPSESSID";
constexpr const char* kHtml = "text/html; charset=utf-8";

std::string RandomText(std::string_view alphabet, std::size_t length) {
  static std::mutex mutex;
  static std::mt19937 random{std::random_device{}()};
  std::lock_guard lock(mutex);
  std::string out;
  for (std::size_t i = 0; i < length; ++i) out += alphabet[random() % alphabet.size()];
  return out;
}

std::string SessionOf(const httplib::Request& request) {
  const std::string cookies = request.get_header_value("Cookie");
  const std::string marker = std::string(kSessionCookie) + "=";
  std::size_t at = cookies.find(marker);
  if (at == std::string::npos) return {};
  at += marker.size();
  return cookies.substr(at, cookies.find(';', at) - at);
}

// The session of the request, or a new one announced with a cookie.
std::string EnsureSession(const httplib::Request& request, httplib::Response& response,
                          std::atomic<int>& issued) {
  std::string session = SessionOf(request);
  if (session.empty()) {
    ++issued;
    session = RandomText("0123456789abcdef", 16);
    response.set_header("Set-Cookie", std::string(kSessionCookie) + "=" + session + "; path=/");
  }
  return session;
}

std::string Page(const std::string& title, const std::string& head, const std::string& body) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title + "</title>\n" +
         head + "</head>\n<body>\n" + body + "\n</body></html>\n";
}

std::string DownloadPage(const DemoFile& file) {
  return Page(file.name + " - 文件下载",
              "<meta name=\"description\" content=\"" + file.description + "\" />\n",
              "<h1>" + file.name +
                  "</h1>\n<form action=\"/guest_loginV2.php\" method=\"post\">\n"
                  "<input type=\"hidden\" name=\"file_id\" value=\"" +
                  file.id +
                  "\"/>\n"
                  "<input type=\"hidden\" name=\"hash_key\" value=\"" +
                  file.hashKey +
                  "\"/>\n"
                  "<img src=\"/randcodeV2.php?fid=" +
                  file.id +
                  "\"/> <input name=\"randcode\"/>\n"
                  "<input type=\"image\" name=\"Comfirm\" src=\"/confirm.gif\"/>\n</form>");
}

std::string ResultPage(const std::string& origin, const DemoFile& file) {
  const std::string plain = PlainAddress(origin, file);
  return Page("下载地址", "",
              "<a class=\"local\" href=\"" + Base64(plain) +
                  "\" id=\"local_free\">普通下载</a>\n"
                  "<a href=\"#\" thunderHref=\"" +
                  ThunderAddress(plain) +
                  "\">迅雷不限速下载</a>\n"
                  "<a href=\"#\" onclick=\"Flashget_SetHref(this)\" fg=\"" +
                  FlashgetAddress(plain, file) + "\">快车不限速下载</a>");
}

std::string CaptchaPng(const std::string& code) {
  gdImagePtr image = gdImageCreateTrueColor(100, 36);
  gdImageFilledRectangle(image, 0, 0, 99, 35, gdTrueColor(250, 250, 240));
  const std::string noise = RandomText("0123456789", 24);
  for (std::size_t i = 0; i + 3 < noise.size(); i += 4)
    gdImageLine(image, (noise[i] - '0') * 10, (noise[i + 1] - '0') * 4,
                (noise[i + 2] - '0') * 10 + 9, (noise[i + 3] - '0') * 4,
                gdTrueColor(170, 190, 210));
  for (std::size_t i = 0; i < code.size(); ++i) {
    const int dy = (noise[i] - '0') % 8;
    gdImageChar(image, gdFontGetGiant(), 18 + static_cast<int>(i) * 17, 6 + dy, code[i],
                gdTrueColor(30 + 40 * static_cast<int>(i), 40, 120));
  }
  int size = 0;
  void* png = gdImagePngPtr(image, &size);
  std::string bytes(static_cast<const char*>(png), static_cast<std::size_t>(size));
  gdFree(png);
  gdImageDestroy(image);
  return bytes;
}

// RFC 6266: the UTF-8 name in filename*, and for older clients an ASCII
// stand-in without quotes, backslashes or percent signs.
std::string ContentDisposition(const std::string& name) {
  std::string fallback;
  for (const char byte : name) {
    const auto code = static_cast<unsigned char>(byte);
    const bool plain = code >= 0x20 && code < 0x7F && byte != '"' && byte != '\\' && byte != '%';
    if (plain) {
      fallback += byte;
    } else if (code < 0x80 || (code & 0xC0) != 0x80) {  // one '_' per character
      fallback += '_';
    }
  }
  return "attachment; filename=\"" + fallback + "\"; filename*=UTF-8''" + PercentEncodeAll(name);
}

struct ByteRange {
  std::uint64_t first = 0;
  std::uint64_t length = 0;
};

// The one range a "Range: bytes=..." header asks for within `size` bytes:
// nothing when there is no header (or several ranges, which a server may
// ignore), an empty optional inside when it cannot be satisfied.
std::optional<std::optional<ByteRange>> RequestedRange(const std::string& header,
                                                       std::uint64_t size) {
  const std::string prefix = "bytes=";
  if (header.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  const std::string rangeText = header.substr(prefix.size());
  if (rangeText.find(',') != std::string::npos) return std::nullopt;
  const std::size_t dash = rangeText.find('-');
  if (dash == std::string::npos) return std::optional<ByteRange>{};
  const std::string from = rangeText.substr(0, dash);
  const std::string to = rangeText.substr(dash + 1);
  const auto number = [](const std::string& digits) -> std::optional<std::uint64_t> {
    if (digits.empty() || digits.size() > 18 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      return std::nullopt;
    return std::stoull(digits);
  };
  if (from.empty()) {  // the last N bytes
    const auto count = number(to);
    if (!count || *count == 0 || size == 0) return std::optional<ByteRange>{};
    const std::uint64_t length = std::min(*count, size);
    return std::optional<ByteRange>{ByteRange{size - length, length}};
  }
  const auto first = number(from);
  if (!first || *first >= size) return std::optional<ByteRange>{};
  std::uint64_t last = size - 1;
  if (!to.empty()) {
    const auto given = number(to);
    if (!given || *given < *first) return std::optional<ByteRange>{};
    last = std::min(*given, last);
  }
  return std::optional<ByteRange>{ByteRange{*first, last - *first + 1}};
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace

DemoService::DemoService(int port) : port_(port), server_(std::make_unique<httplib::Server>()) {
  Route();
}

DemoService::~DemoService() { Stop(); }

bool DemoService::Start() {
  if (port_ == 0) {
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
  server_->set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
    const auto delay = answerDelay_.load();
    if (delay.count() > 0) std::this_thread::sleep_for(delay);
    return httplib::Server::HandlerResponse::Unhandled;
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
