/*
 * Serves the demo files over HTTP on a port the system picks and remembers what the download
 * requests carried. The constructor only registers the route; Start binds first, which gives
 * Origin its port, then listens on a thread of its own. Handlers append to the list that Requests
 * copies, both under the mutex.
 */
#include "demo/storage_host.h"

#include <httplib.h>

#include "demo/demo_files.h"

namespace tessaly::demo {

StorageHost::StorageHost(std::string address)
    : address_(std::move(address)), server_(std::make_unique<httplib::Server>()) {
  // Header and body go out at once, not a delayed acknowledgement apart.
  server_->set_tcp_nodelay(true);
  server_->Get(R"(/download/([^/]+)/([^/]+)/([^/]+))", [this](const httplib::Request& request,
                                                              httplib::Response& response) {
    DownloadRequest seen{request.target, request.get_header_value("Cookie"),
                         request.get_header_value("Referer"),
                         request.get_header_value("User-Agent"), request.get_header_value("Range")};
    const DemoFile* file = FindDemoFile(request.matches[1]);
    const bool found =
        file != nullptr && request.matches[2] == file->hashKey && request.matches[3] == file->name;
    seen.status = found ? 200 : 404;
    {
      // Recorded before the response goes out, so a client that has its answer finds its request
      // in Requests().
      std::lock_guard lock(mutex_);
      requests_.push_back(seen);
    }
    response.status = seen.status;
    if (found) {
      // With the parsed ranges emptied, httplib sends the whole body even to a Range request; the
      // header itself stays in the record.
      const_cast<httplib::Request&>(request).ranges.clear();
      response.set_content(FileContent(*file, 0, file->size), "application/octet-stream");
    }
  });
}

StorageHost::~StorageHost() {
  // Stopping makes listen_after_bind return; without it the join would wait forever.
  server_->stop();
  if (listener_.joinable()) listener_.join();
}

bool StorageHost::Start() {
  port_ = server_->bind_to_any_port(address_);
  if (port_ <= 0) return false;
  listener_ = std::thread([this] { server_->listen_after_bind(); });
  for (int wait = 0; wait < 5000 && !server_->is_running(); ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

std::string StorageHost::Origin() const {
  return "http://" + address_ + ":" + std::to_string(port_);
}

std::vector<DownloadRequest> StorageHost::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

}  // namespace tessaly::demo
