#include "workflow/retrieval_state.h"

#include <chrono>

#include "workflow/download_page.h"

namespace tessaly {

Text RetrievalState::Get(Field field) const {
  std::lock_guard lock(mutex_);
  return fields_[static_cast<std::size_t>(field)];
}

void RetrievalState::Set(Field field, Text value) {
  std::lock_guard lock(mutex_);
  // A step is told to stop before the step that replaces it starts, so a
  // write checked here, under the lock, never lands after the newer step's.
  if (released_ || CurrentThreadStopRequested()) return;
  fields_[static_cast<std::size_t>(field)] = std::move(value);
}

void RetrievalState::Record(Exchange exchange, std::optional<ExchangeOutcome> outcome) {
  std::lock_guard lock(mutex_);
  if (released_) return;
  switch (exchange) {
    case Exchange::page:
      report_.page = outcome;
      break;
    case Exchange::captcha:
      report_.captcha = outcome;
      break;
    case Exchange::confirmation:
      report_.confirmation = outcome;
      break;
  }
}

void RetrievalState::RecordArrival(std::optional<PageArrival> arrival) {
  std::lock_guard lock(mutex_);
  if (released_ || CurrentThreadStopRequested()) return;
  report_.arrival = arrival;
}

std::optional<Text> RetrievalState::TakeConfirmBody(
    const Text& captcha, std::optional<std::uint64_t> captchaStepsBefore) {
  std::lock_guard lock(mutex_);
  if (released_ || CurrentThreadStopRequested()) return std::nullopt;
  if (captchaStepsBefore && (*captchaStepsBefore != lastStepMarked_ || !pageShown_))
    return std::nullopt;
  if (report_.arrival && PageMissing(*report_.arrival)) return std::nullopt;
  Text body = BuildConfirmBody(fields_[static_cast<std::size_t>(Field::fileId)],
                               fields_[static_cast<std::size_t>(Field::hashKey)], captcha);
  fields_[static_cast<std::size_t>(Field::confirmBody)] = body;
  return body;
}

void RetrievalState::PageShown() {
  std::lock_guard lock(mutex_);
  if (released_ || CurrentThreadStopRequested()) return;
  pageShown_ = true;
}

StepReport RetrievalState::Report() const {
  std::lock_guard lock(mutex_);
  return report_;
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

std::unique_ptr<RetrievalState::CaptchaStepMark> RetrievalState::MarkCaptchaStep() {
  std::lock_guard lock(mutex_);
  stepsRunning_.insert(++lastStepMarked_);
  pageShown_ = false;
  return std::make_unique<CaptchaStepMark>(this, lastStepMarked_);
}

std::uint64_t RetrievalState::LastCaptchaStepMarked() const {
  std::lock_guard lock(mutex_);
  return lastStepMarked_;
}

bool RetrievalState::WaitForCaptchaSteps(std::uint64_t last) {
  std::unique_lock lock(mutex_);
  const auto ended = [this, last] {
    return stepsRunning_.empty() || *stepsRunning_.begin() > last;
  };
  // Short slices, so a step stopped while it waits gives up at once.
  while (!stepEnded_.wait_for(lock, std::chrono::milliseconds(50), ended))
    if (CurrentThreadStopRequested()) return false;
  return true;
}

RetrievalState::CaptchaStepMark::~CaptchaStepMark() {
  {
    std::lock_guard lock(owner_->mutex_);
    owner_->stepsRunning_.erase(number_);
  }
  owner_->stepEnded_.notify_all();
}

}  // namespace tessaly
