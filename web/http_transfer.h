#pragma once
// Internal: one HTTP exchange over libcurl, exactly as the worker describes it.

#include <string>
#include <vector>

#include "text/types.h"

namespace tessaly {

class ThreadControl;

struct HttpTransfer {
  bool secure = false;
  Text host;
  int port = 80;
  Text path;  // as the caller wrote it, query included
  Text method;
  Text agent;
  Text headerText;  // CR LF separated lines, sent in this order
  Bytes body;
  Text proxy;  // used for plain-HTTP requests only; empty for a direct connection
  bool followRedirects = true;
  bool useCookieStore = true;
};

struct HttpResponse {
  Bytes body;       // every byte that arrived, in order
  Text rawHeaders;  // the final response's header block, empty when none arrived
};

// Runs the exchange on the calling thread. When the thread is asked to stop
// (StopThread) the transfer is abandoned at once.
HttpResponse PerformTransfer(const HttpTransfer& transfer);

// The address handed to libcurl: bytes that cannot stand raw in a request line
// (blanks, control bytes, bytes 0x7F-0xFF), in the host as in the path, are
// percent-encoded.
std::string TransferUrl(const HttpTransfer& transfer);

}  // namespace tessaly
