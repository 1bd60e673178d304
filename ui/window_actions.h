#pragma once
// What the window's events do: start the two steps and swap the buttons, copy
// an address, open the home page, and the start-up and shutdown of the window.
// Every handler runs on the window's thread and returns at once.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "ui/window_events.h"
#include "web/thread.h"
#include "workflow/retrieval_state.h"
#include "workflow/settings.h"
#include "workflow/window_controls.h"

namespace tessaly {

// The two steps, as a queue follows them.
enum class StepKind { captcha, address };

// What an address step's own thread does once the step ended unstopped, before
// the window hears of it, given the download page its captcha step fetched:
// the address of the page whose captcha step is to follow at once on that
// same thread, or none.
using AfterAddressStep = std::function<std::optional<Text>(const Text& downloadPage)>;

struct WindowHooks {
  // Cuts every step off from the window (called before the state is released).
  std::function<void()> closeWindowAccess;
  // Ends the program with exit code 0, without waiting for the network.
  std::function<void()> endProgram;
  // From any thread: the window shows a busy cursor exactly while `busy()`
  // answers true, looked up when the window's thread applies it.
  std::function<void(std::function<bool()> busy)> refreshBusy;
  // Asked first by the get-captcha button: true when the page address box
  // held a Thunder, FlashGet or QQ link that was taken instead of fetched.
  std::function<bool()> takeLinkInstead;
  // On the window's thread, as a step is started.
  std::function<void(StepKind)> stepStarted;
  // From the step's thread once a step that was not stopped has ended, after
  // its window accesses were issued.
  std::function<void(StepKind)> stepEnded;
  // On the window's thread as an address step is started: what its thread is
  // to do after it (a queue moving on from a resolved page without a turn
  // through the window's thread first).
  std::function<AfterAddressStep()> afterAddressStep;
};

class WindowActions : public WindowEvents {
 public:
  WindowActions(std::shared_ptr<RetrievalState> state, std::shared_ptr<WindowControls> window,
                Settings settings, WindowHooks hooks);

  void OnCreated() override;
  void OnGetCaptcha() override;
  void OnGetAddress() override;
  void OnCopyAddress(std::string_view box) override;
  void OnOpenHomePage() override;
  void OnClosing() override;

  // Stops the steps under way and puts the buttons back as at the start: the
  // address boxes are being filled otherwise than by them.
  void StopSteps();

  // Whether `step`, the thread of an address step that went on by itself into
  // a captcha step, is still the captcha step under way (nothing replaced or
  // stopped it).
  bool FollowingCaptchaStepLive(const ThreadHandle& step) const;
  // The window's share of that captcha step, as a click on the get-captcha
  // button would have done it: the boxes emptied, the buttons swapped.
  void AdoptFollowingCaptchaStep();

  // The download page the last whole captcha step fetched ("http://" added
  // where it was typed without), which the address step overwrites in the
  // state: the Referer a hand-off sends.
  Text DownloadPage() const;

 private:
  using Step = std::function<void(RetrievalState&, WindowControls&, const Settings&)>;
  ThreadHandle StartStep(Step step);
  void EmptyBoxesForCaptcha();
  // Swaps the buttons: `next` enables the get-address button, else get-captcha.
  void ButtonsForAddressStep(bool next);
  void StopCaptchaStep();

  struct SharedText {
    mutable std::mutex mutex;
    Text text;
  };
  // The captcha step started last, by a click or by an address step's thread;
  // a newer one replaces it. Marking a captcha step and naming its thread are
  // one step under the lock, so a click either comes before an address step
  // goes on by itself (which then does not) or stops the step it went on to.
  struct CaptchaSteps {
    mutable std::mutex mutex;
    ThreadHandle last;
  };
  // A captcha step on the calling step thread, for the page the address box
  // holds or the one given: the download page kept for a hand-off's Referer,
  // then the mark dropped and the end told.
  static void RunCaptchaStep(RetrievalState& state, WindowControls& window,
                             const Settings& settings, const std::optional<Text>& pageAddress,
                             std::shared_ptr<RetrievalState::CaptchaStepMark> mark,
                             SharedText& page, const std::function<void(StepKind)>& ended);

  std::shared_ptr<RetrievalState> state_;
  std::shared_ptr<WindowControls> window_;
  std::shared_ptr<const Settings> settings_;
  WindowHooks hooks_;
  std::shared_ptr<CaptchaSteps> captchaSteps_ = std::make_shared<CaptchaSteps>();
  // Steps started and not yet ended, shared with the step threads.
  std::shared_ptr<std::atomic<int>> runningSteps_ = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<SharedText> downloadPage_ = std::make_shared<SharedText>();
};

}  // namespace tessaly
