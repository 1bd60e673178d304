#pragma once
// The window working through a queue of addresses, one page at a time: the
// page's captcha is fetched with no click, a refused code brings a new
// captcha by itself (as many times as the command line allows), a page that
// cannot be resolved is marked failed and the next one starts, links are
// decoded at once. The window's own two steps do the work, so each page goes
// exactly as a single address does. One page's session at a time: the
// service's session cookie in the process's one store would be overwritten by
// the next page's fetch, so the next page starts only after the one before it
// resolved (and was handed to aria2, when asked) or failed. When nothing is
// handed to aria2, the thread that sent a resolving code keeps the page's
// values and goes on into the next page's captcha step itself, and the window
// takes that step over: no turn through the window's thread lies between the
// two. Window's thread.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "handoff/handoff_record.h"
#include "queue/address_queue.h"
#include "ui/window_actions.h"
#include "workflow/retrieval_state.h"
#include "workflow/window_controls.h"

namespace tessaly {

// Told of every change, so a view shows the queue as it stands.
class QueueListener {
 public:
  virtual ~QueueListener() = default;
  virtual void RowsAdded(std::size_t first, std::size_t last) = 0;
  virtual void RowChanged(std::size_t row) = 0;
  virtual void RowRemoved(std::size_t row) = 0;
};

struct WalkerHooks {
  // What the get-captcha action does (the page address box holds the page).
  std::function<void()> getCaptcha;
  std::function<void()> stopSteps;
  // The page the last whole captcha step fetched: the Referer.
  std::function<Text()> downloadPage;
  // Hands a record to aria2; `done(sent)` comes later on the window's thread.
  std::function<void(const HandoffRecord&, std::function<void(bool)> done)> sendToAria2;
  // Whether the picture box shows a picture now.
  std::function<bool()> pictureShown;
  // The queue has something to show: open its window.
  std::function<void()> showQueue;
  // A page's captcha is shown: the focus goes to the captcha box.
  std::function<void()> focusCaptcha;
  // Whether the captcha step an address step's thread went on to by itself
  // is still the one under way, and the window's share of it once it is the
  // next page's (WindowActions::FollowingCaptchaStepLive, AdoptFollowingCaptchaStep).
  std::function<bool(const ThreadHandle&)> followingCaptchaLive;
  std::function<void()> adoptCaptcha;
};

class QueueWalker {
 public:
  QueueWalker(std::shared_ptr<RetrievalState> state, std::shared_ptr<WindowControls> window,
              WalkerHooks hooks, bool sendAsResolved);

  void SetListener(QueueListener* listener) { listener_ = listener; }

  // Queues the addresses not queued yet and starts the first when nothing is
  // under way; answers how many were added.
  std::size_t Add(const std::vector<PickedAddress>& addresses);
  // Whether a queue is being worked through (something under way or waiting).
  bool Active() const;

  const AddressQueue& Queue() const { return queue_; }
  // The row being worked on, none between pages.
  std::optional<std::size_t> CurrentRow() const;

  // The window's steps, as WindowActions starts and ends them.
  void OnStepStarted(StepKind step);
  void OnStepEnded(StepKind step);
  // For the address step being started: when its page resolves and the next
  // waiting page may start at once, its thread keeps what the resolved page's
  // row needs (the session is still the resolved page's then) and goes on into
  // the next page's captcha step, with no turn through the window's thread.
  AfterAddressStep PlanAfterAddressStep();

  // The queue window's actions, by row.
  void Skip(std::size_t row);
  void SkipCurrent();
  void RetryFailed();
  void Remove(std::size_t row);

  bool SendAsResolved() const { return sendAsResolved_; }
  void SetSendAsResolved(bool on) { sendAsResolved_ = on; }

 private:
  void StartNext();
  void DecodeLink(std::size_t row);
  // aria2 took the entry's file, or did not.
  void HandedOn(std::uint64_t id, bool sent);
  void StartPage(std::size_t row);
  // What a resolved page's row takes from the state, kept while the process's
  // store still holds that page's session.
  struct Resolution {
    Text plain;
    Text thunder;
    Text flashget;
    std::optional<HandoffRecord> record;
  };
  static Resolution KeepResolution(const RetrievalState& state, const Text& downloadPage);
  void Resolved(std::size_t row, Resolution resolution);
  // Where a move to the next page comes from.
  enum class MoveFrom { stepNotice, elsewhere };
  void Fail(std::size_t row, EntryFailure failure, std::string reason, MoveFrom from);
  void Changed(std::size_t row);
  // Leaves the current page and moves on: from a step's notice at once,
  // otherwise after this call returns.
  void MoveOn(MoveFrom from);

  std::shared_ptr<RetrievalState> state_;
  std::shared_ptr<WindowControls> window_;
  WalkerHooks hooks_;
  bool sendAsResolved_;
  AddressQueue queue_;
  QueueListener* listener_ = nullptr;
  // The entry being worked on, by id: rows move when others are removed.
  std::optional<std::uint64_t> current_;
  // A resolved page is being handed to aria2; the next waits for it.
  bool handingOn_ = false;
  // What an address step's thread did after the step, filled there before
  // the step's end notice: the page it resolved, as it stood, and the thread
  // that went on into the next page's captcha step.
  struct FollowOn {
    std::uint64_t resolvedId = 0;
    std::uint64_t nextId = 0;
    std::mutex mutex;
    std::optional<PageVerdict> verdict;
    std::optional<Resolution> resolution;
    ThreadHandle thread;
  };
  // Planned for the address steps of the current page (held Enter starts
  // several); the one whose thread went on is the one that counts.
  std::vector<std::shared_ptr<FollowOn>> followOns_;
  // Gone on to the page the queue starts next, for StartPage to take over.
  std::shared_ptr<FollowOn> adopting_;
  // Ends pending moves when the walker goes.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tessaly
