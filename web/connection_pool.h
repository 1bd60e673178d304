#pragma once
// Internal: multi and easy handles that ended exchanges left behind, for the
// next exchange to take instead of making its own. Making the pair costs
// libcurl its caches and a wake-up socket pair each time: on a connection
// kept open, more than the exchange's own work on the client's side. Any
// thread may take one; each is used by one exchange at a time.
//
// A reset easy handle keeps its cookie engine and its share, so a pair only
// ever serves exchanges of the one cookie use it was made for; a handle with
// a jar of its own (CookieJar::importAfter) would carry that jar's cookies
// into the next exchange and is never pooled.

#include <memory>

#include "web/curl_api.h"
#include "web/http_transfer.h"
#include "web/kept_connection.h"

namespace tessaly {

class PooledConnection {
 public:
  // An idle pair for this cookie use, or a new one.
  PooledConnection(const CurlApi* api, CookieJar cookies);
  // Gives the pair back when its exchange was marked clean.
  ~PooledConnection();
  PooledConnection(const PooledConnection&) = delete;
  PooledConnection& operator=(const PooledConnection&) = delete;

  KeptConnection& Get() { return *kept_; }
  // The exchange ended as libcurl meant it to: the pair may serve the next.
  // One stopped, past its deadline or refused an option goes with this object
  // rather than carry anything on. Only pairs made with libcurl as loaded are
  // pooled: a table a test put in its place may be gone by the next exchange.
  void EndedClean() { clean_ = true; }

 private:
  std::unique_ptr<KeptConnection> kept_;
  CookieJar cookies_;
  bool poolable_;
  bool clean_ = false;
};

}  // namespace tessaly
