#pragma once
// A storage host on loopback that a service hands its downloads on to with a
// redirect, as real file hosts hand them to a CDN: it serves the demo files
// to whoever asks for one by its path, and records what each request carried.
// On 127.0.0.2 it is another host than the service on 127.0.0.1 to any
// cookie store.

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "demo/demo_service.h"

namespace tessaly::demo {

class StorageHost {
 public:
  explicit StorageHost(std::string address = "127.0.0.2");
  ~StorageHost();
  StorageHost(const StorageHost&) = delete;
  StorageHost& operator=(const StorageHost&) = delete;

  // False when no port could be bound.
  bool Start();
  // "http://127.0.0.2:<port>"
  std::string Origin() const;
  std::vector<DownloadRequest> Requests() const;

 private:
  std::string address_;
  int port_ = 0;
  std::unique_ptr<httplib::Server> server_;
  std::thread listener_;
  mutable std::mutex mutex_;
  std::vector<DownloadRequest> requests_;
};

}  // namespace tessaly::demo
