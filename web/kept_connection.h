#pragma once
// Internal: a multi handle and the one easy handle that runs in it, kept
// between exchanges. The connection an answered exchange leaves open stays in
// the multi handle's cache, so the next exchange to the same peer skips the
// connect. Used by one exchange at a time; any thread may be that one.

#include "web/curl_api.h"
#include "web/curl_handles.h"

namespace tessaly {

class KeptConnection {
 public:
  explicit KeptConnection(const CurlApi* api) : multi_(api->multi_init(), {api}), easy_(api) {}

  const CurlApi* api() const { return easy_.api(); }
  // Whether libcurl made both handles.
  bool Made() const { return multi_ != nullptr && easy_.get() != nullptr; }
  CURLM* multi() const { return multi_.get(); }
  EasyHandle& easy() { return easy_; }

 private:
  // Declared first, so it goes last: it closes the connections it keeps, after
  // the easy handle that last used them is gone.
  MultiHandle multi_;
  EasyHandle easy_;
};

}  // namespace tessaly
