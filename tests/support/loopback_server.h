#pragma once
// A raw HTTP/1.1 server on 127.0.0.1 for tests. It records every request as it
// arrived (header lines in order, body) and lets each test answer with exact
// bytes: stall, close mid-body, redirect, set cookies, send huge headers.
// Each connection carries one request and its answer closes it; with
// keep-alive, a connection carries one request after another until the client
// closes it, as aria2's RPC server does, and the connections accepted are
// counted. Every wait inside it is bounded and ends when the server is
// destroyed.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tessaly::testing {

struct RecordedRequest {
  std::string method;
  std::string target;
  std::vector<std::string> headerLines;  // without their CR LF, in order
  std::string body;

  // The value of the first header line with this name (case-insensitive), or "".
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
};

class LoopbackServer;

class Connection {
 public:
  Connection(int socket, LoopbackServer& server) : socket_(socket), server_(server) {}
  bool Send(std::string_view bytes);
  // Sends a whole response with Content-Length; extraHeaders end in CR LF each.
  // Without keep-alive it says "Connection: close".
  bool Respond(int status, std::string_view body, std::string_view extraHeaders = "");
  // Waits until the server shuts down or the time passes, whichever is first.
  void Stall(std::chrono::milliseconds longest);
  // Waits until the client closes its end (true), discarding what it sends;
  // false when the time passes or the server shuts down first.
  bool WaitForPeerClose(std::chrono::milliseconds longest);

 private:
  int socket_;
  LoopbackServer& server_;
};

class LoopbackServer {
 public:
  using Handler = std::function<void(const RecordedRequest&, Connection&)>;

  enum class Connections { closedAfterEachAnswer, keptAlive };

  explicit LoopbackServer(Handler handler,
                          Connections connections = Connections::closedAfterEachAnswer);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int Port() const { return port_; }
  // "http://127.0.0.1:<port><path>"
  std::string Url(std::string_view path = "/") const;
  std::vector<RecordedRequest> Requests() const;
  bool ShuttingDown() const { return stopping_; }
  // How many connections the server accepted so far.
  int Accepted() const { return accepted_; }

 private:
  friend class Connection;
  void AcceptLoop();
  void Serve(int socket);

  // Reads until the predicate holds on what was read; false on close, error,
  // the server stopping, or (for a connection's first request) ten seconds
  // without a byte.
  bool ReadInto(int socket, std::string& buffer, const std::function<bool()>& enough,
                bool waitForEver) const;

  Handler handler_;
  bool keepAlive_ = false;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> accepted_{0};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  std::vector<RecordedRequest> requests_;
  std::vector<int> openSockets_;
  std::vector<std::thread> connections_;
};

// The Cookie lines of the last request the server saw, joined with "; " (a
// cookie sent twice shows twice); "" when it had none, "<none>" when the
// server saw no request.
std::string CookiesOfLastRequest(const LoopbackServer& server);

}  // namespace tessaly::testing
