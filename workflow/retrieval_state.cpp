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

std::unique_lock<std::timed_mutex> RetrievalState::TakeCaptchaTurn() {
  std::unique_lock turn(captchaTurn_, std::defer_lock);
  // Short slices, so a step stopped while it waits gives up at once.
  while (!turn.try_lock_for(std::chrono::milliseconds(50)))
    if (CurrentThreadStopRequested()) break;
  return turn;
}

}  // namespace tessaly
