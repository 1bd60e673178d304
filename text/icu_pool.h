#pragma once
// Internal: ICU converters and transliterators are not safe to share between
// threads, and opening one per call is slow. A pool opens each instance once
// and lends it to one thread at a time.

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tessaly::icu_pool {

template <typename T>
class Pool {
 public:
  // make returns nullptr when ICU cannot open the instance. Pools live for the
  // whole process, so their instances are never closed.
  explicit Pool(std::function<T*()> make, std::function<void(T*)> reset = {})
      : make_(std::move(make)), reset_(std::move(reset)) {}
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  class Lease {
   public:
    Lease(Pool* pool, T* item) : pool_(pool), item_(item) {}
    Lease(Lease&& other) noexcept : pool_(other.pool_), item_(other.item_) {
      other.item_ = nullptr;
    }
    Lease(const Lease&) = delete;
    ~Lease() {
      if (item_ != nullptr) pool_->Return(item_);
    }
    T* get() const { return item_; }
    explicit operator bool() const { return item_ != nullptr; }

   private:
    Pool* pool_;
    T* item_;
  };

  Lease Acquire() {
    {
      std::lock_guard lock(mutex_);
      if (!idle_.empty()) {
        T* item = idle_.back();
        idle_.pop_back();
        return Lease(this, item);
      }
    }
    return Lease(this, make_());
  }

 private:
  void Return(T* item) {
    if (reset_) reset_(item);
    std::lock_guard lock(mutex_);
    idle_.push_back(item);
  }

  std::function<T*()> make_;
  std::function<void(T*)> reset_;
  std::mutex mutex_;
  std::vector<T*> idle_;  // kept for the life of the process
};

}  // namespace tessaly::icu_pool
