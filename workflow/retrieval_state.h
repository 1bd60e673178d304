#pragma once
// What passes from one step to the next and from the steps to the window's
// handlers. Shared by the step threads and the window's thread: each access to
// a field is whole, and the value written last stays.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "text/types.h"
#include "web/exchange_outcome.h"
#include "web/thread.h"
#include "workflow/page_arrival.h"

namespace tessaly {

enum class Field {
  pageUrl,
  fileId,
  pageText,
  hashKey,
  plainAddress,
  flashgetAddress,
  thunderAddress,
  confirmBody,
};

// How the exchanges of the steps ended, as values: a front end says what
// failed in its own words without reading the lines shown in the window.
// An exchange is absent until its step sends it; each step clears its own.
struct StepReport {
  std::optional<ExchangeOutcome> page;          // the download page (captcha step)
  std::optional<ExchangeOutcome> captcha;       // the captcha picture (captcha step)
  std::optional<ExchangeOutcome> confirmation;  // the posted captcha (address step)
  // Whether the page of the last captcha step came; none before one decided.
  std::optional<PageArrival> arrival;
};

enum class Exchange { page, captcha, confirmation };

class RetrievalState {
 public:
  Text Get(Field field) const;
  // Dropped when the calling step has been told to stop: a step that starts
  // late must not overwrite what the step that replaced it wrote.
  void Set(Field field, Text value);

  // The outcome of one exchange; none clears it.
  void Record(Exchange exchange, std::optional<ExchangeOutcome> outcome);
  StepReport Report() const;
  // Whether the calling captcha step's page came; none clears it. Dropped
  // when the calling step has been told to stop.
  void RecordArrival(std::optional<PageArrival> arrival);

  // The confirmation body for the typed `captcha`, made from the file id and
  // hash key as they stand and kept in confirmBody, all in one step under the
  // state's lock. With `captchaStepsBefore` (the last captcha step marked
  // when the confirmation was asked for), none when a newer captcha step has
  // been marked since, or the page that step fetched was not wholly kept and
  // shown: the values would then be of no one page, or of a page whose
  // picture the user never saw. None too when the last captcha step's page
  // did not come, once released, or when the calling step has been told to
  // stop.
  std::optional<Text> TakeConfirmBody(const Text& captcha,
                                      std::optional<std::uint64_t> captchaStepsBefore);
  // The calling captcha step has kept its page's values and shown its
  // picture: a confirmation may now stand for that page. Dropped when the
  // step has been told to stop.
  void PageShown();

  // The step thread started last; written and read on the window's thread only.
  ThreadHandle workerThread;

  // The exit clean-up: empties every field; writes after it are dropped, so a
  // step still running can no longer change anything.
  void Release();

  // The captcha requests of one retrieval go out one at a time: the service
  // accepts only the captcha it issued last, so a newer request must not pass
  // one still in flight. The turn is held for the value's life.
  class CaptchaTurn {
   public:
    explicit CaptchaTurn(RetrievalState* owner) : owner_(owner) {}
    ~CaptchaTurn();
    CaptchaTurn(const CaptchaTurn&) = delete;
    CaptchaTurn& operator=(const CaptchaTurn&) = delete;
    // False when the calling thread was stopped while it waited.
    bool Held() const { return owner_ != nullptr; }

   private:
    RetrievalState* owner_;
  };
  // Waits for the turn.
  CaptchaTurn TakeCaptchaTurn();

  // An address step posts the file id and hash key of the page that the
  // captcha steps asked for before it fetched; otherwise it posts a code the
  // user read off one file with another file's values. A captcha step is
  // marked when it is asked for, on the window's thread, and the mark is
  // dropped when the step ends, whether it was stopped or not. Marking one
  // leaves the kept page no longer shown until that step shows its own.
  class CaptchaStepMark {
   public:
    CaptchaStepMark(RetrievalState* owner, std::uint64_t number) : owner_(owner), number_(number) {}
    ~CaptchaStepMark();
    CaptchaStepMark(const CaptchaStepMark&) = delete;
    CaptchaStepMark& operator=(const CaptchaStepMark&) = delete;

   private:
    RetrievalState* owner_;
    std::uint64_t number_;
  };
  std::unique_ptr<CaptchaStepMark> MarkCaptchaStep();
  // The number of the captcha step marked last; 0 before the first.
  std::uint64_t LastCaptchaStepMarked() const;
  // Waits until every captcha step marked up to `last` has ended. False when
  // the calling thread was stopped while it waited.
  bool WaitForCaptchaSteps(std::uint64_t last);

 private:
  // The fields, the report and the captcha steps: one lock, so a
  // confirmation's decision and its values are one step.
  mutable std::mutex mutex_;
  // A flag under a plain mutex rather than a timed mutex: ThreadSanitizer
  // cannot see the timed lock of this C library.
  std::mutex turnMutex_;
  std::condition_variable turnFreed_;
  bool turnTaken_ = false;
  std::condition_variable stepEnded_;
  std::uint64_t lastStepMarked_ = 0;
  std::set<std::uint64_t> stepsRunning_;
  bool pageShown_ = true;  // nothing fetched yet is no mixed page either
  std::array<Text, 8> fields_;
  StepReport report_;
  bool released_ = false;
};

}  // namespace tessaly
