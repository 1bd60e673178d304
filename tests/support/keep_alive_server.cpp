/*
 * Builds one fixed 200 response around the given body for each request, and reads the silent flag
 * afresh each time, so a test can switch answers off and on mid-connection.
 */
#include "tests/support/keep_alive_server.h"

namespace tessaly::testing {

KeepAliveServer::KeepAliveServer(std::string answer)
    : answer_(std::move(answer)),
      server_(
          [this](const RecordedRequest&, Connection& connection) {
            if (silent_) return;
            connection.Send(
                "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                "Content-Length: " +
                std::to_string(answer_.size()) + "\r\n\r\n" + answer_);
          },
          LoopbackServer::Connections::keptAlive) {}

}  // namespace tessaly::testing
