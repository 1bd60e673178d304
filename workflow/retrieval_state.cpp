#include "workflow/retrieval_state.h"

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

}  // namespace tessaly
