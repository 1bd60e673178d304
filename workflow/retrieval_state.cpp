#include "workflow/retrieval_state.h"

#include <chrono>

namespace tessaly {

Text RetrievalState::Get(Field field) const {
  std::lock_guard lock(mutex_);
  return fields_[static_cast<std::size_t>(field)];
}

void RetrievalState::Set(Field field, Text value) {
  std::lock_guard lock(mutex_);
  if (!released_) fields_[static_cast<std::size_t>(field)] = std::move(value);
}

void RetrievalState::Release() {
  std::lock_guard lock(mutex_);
  released_ = true;
  // In the order the fields are listed: pageUrl first, confirmBody last.
  for (Text& field : fields_) field = Text();
}

RetrievalState::CaptchaTurn RetrievalState::TakeCaptchaTurn() {
  std::unique_lock lock(turnMutex_);
  // Short slices, so a step stopped while it waits gives up at once.
  while (!turnFreed_.wait_for(lock, std::chrono::milliseconds(50), [this] { return !turnTaken_; }))
    if (CurrentThreadStopRequested()) return CaptchaTurn(nullptr);
  turnTaken_ = true;
  return CaptchaTurn(this);
}

RetrievalState::CaptchaTurn::~CaptchaTurn() {
  if (owner_ == nullptr) return;
  {
    std::lock_guard lock(owner_->turnMutex_);
    owner_->turnTaken_ = false;
  }
  owner_->turnFreed_.notify_one();
}

}  // namespace tessaly
