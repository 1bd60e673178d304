#include "web/connection_pool.h"

#include <mutex>
#include <vector>

namespace tessaly {
namespace {

// Enough for the steps and the downloads window's calls running at once; more
// idle pairs would only hold memory.
constexpr std::size_t kMostIdle = 4;

struct Pool {
  std::mutex mutex;
  std::vector<std::unique_ptr<KeptConnection>> withStore;
  std::vector<std::unique_ptr<KeptConnection>> withoutCookies;

  std::vector<std::unique_ptr<KeptConnection>>& For(CookieJar cookies) {
    return cookies == CookieJar::store ? withStore : withoutCookies;
  }
};

// Never torn down, like the share its connections live in: an exchange may
// still run while the process ends.
Pool& ThePool() {
  static auto* pool = new Pool();
  return *pool;
}

}  // namespace

PooledConnection::PooledConnection(const CurlApi* api, CookieJar cookies)
    : cookies_(cookies), poolable_(api == LoadedCurl() && cookies != CookieJar::importAfter) {
  if (poolable_) {
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    auto& idle = pool.For(cookies_);
    if (!idle.empty()) {
      kept_ = std::move(idle.back());
      idle.pop_back();
    }
  }
  if (kept_ == nullptr) {
    kept_ = std::make_unique<KeptConnection>(api);
  } else {
    kept_->easy().Reset();
  }
}

PooledConnection::~PooledConnection() {
  if (!poolable_ || !clean_ || !kept_->Made()) return;
  Pool& pool = ThePool();
  std::lock_guard lock(pool.mutex);
  auto& idle = pool.For(cookies_);
  if (idle.size() < kMostIdle) idle.push_back(std::move(kept_));
}

}  // namespace tessaly
