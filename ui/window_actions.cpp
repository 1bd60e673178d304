#include "ui/window_actions.h"

#include "text/clock.h"
#include "text/gbk_literal.h"
#include "text/platform/clipboard.h"
#include "text/platform/open_url.h"
#include "text/registry_text.h"
#include "text/text_ops.h"
#include "web/thread.h"
#include "workflow/control_names.h"
#include "workflow/retrieval_steps.h"

namespace tessaly {
namespace {

// The home page did not open: why, and the address to open by hand.
Text NotOpenedLine(OpenOutcome how, const Text& page) {
  const char* why = how == OpenOutcome::noHandler
                        ? "没有打开网页：找不到 xdg-open，请安装 xdg-utils"
                        : "没有打开网页：没有可用的浏览器";
  return ConcatText(GbkLiteral(why), "\r\n", page);
}

constexpr int kCurrentUser = 3;
constexpr const char* kStartPagePath = "Software\\Microsoft\\Internet Explorer\\Main\\Start Page";

struct CopyTarget {
  Field field;
  const char* message;  // UTF-8; shown in GBK
};

CopyTarget CopyTargetOf(std::string_view box) {
  if (box == controls::kThunderBox) return {Field::thunderAddress, "已经成功复制迅雷地址\r\n"};
  if (box == controls::kFlashgetBox) return {Field::flashgetAddress, "已经成功复制快车地址\r\n"};
  return {Field::plainAddress, "已经成功复制普通地址\r\n"};
}

}  // namespace

WindowActions::WindowActions(std::shared_ptr<RetrievalState> state,
                             std::shared_ptr<WindowControls> window, Settings settings,
                             WindowHooks hooks)
    : state_(std::move(state)),
      window_(std::move(window)),
      settings_(std::make_shared<const Settings>(std::move(settings))),
      hooks_(std::move(hooks)) {}

ThreadHandle WindowActions::StartStep(Step step) {
  // The busy cursor shows from the click until the last running step ends.
  const auto running = runningSteps_;
  const auto refresh = hooks_.refreshBusy;
  const auto busy = [running] { return running->load() > 0; };
  ++*running;
  if (refresh) refresh(busy);
  // The thread shares the state, the window access and the settings; a null
  // handle (the thread could not start) is stored all the same.
  ThreadHandle thread = StartThread([state = state_, window = window_, settings = settings_,
                                     step = std::move(step), running, refresh, busy] {
    step(*state, *window, *settings);
    --*running;
    if (refresh) refresh(busy);
  });
  if (!thread) {
    --*running;
    if (refresh) refresh(busy);
  }
  state_->workerThread = thread;
  return thread;
}

Text WindowActions::DownloadPage() const {
  std::lock_guard lock(downloadPage_->mutex);
  return downloadPage_->text;
}

void WindowActions::OnCreated() { SetRandomSeed(); }

void WindowActions::EmptyBoxesForCaptcha() {
  window_->SetEditText(controls::kFlashgetBox, {});
  window_->SetEditText(controls::kThunderBox, {});
  window_->SetEditText(controls::kPlainBox, {});
  window_->SetEditText(controls::kCaptchaBox, {});
}

void WindowActions::ButtonsForAddressStep(bool next) {
  // The one enabled first: disabling the focused button first would move the
  // focus on.
  const std::string_view enabled = next ? controls::kGetAddressButton : controls::kGetCaptchaButton;
  const std::string_view disabled = next ? controls::kGetCaptchaButton : controls::kGetAddressButton;
  window_->SetButtonDisabled(enabled, false);
  window_->SetButtonDisabled(disabled, true);
}

void WindowActions::RunCaptchaStep(RetrievalState& state, WindowControls& window,
                                   const Settings& settings, const std::optional<Text>& pageAddress,
                                   std::shared_ptr<RetrievalState::CaptchaStepMark> mark,
                                   SharedText& page, const std::function<void(StepKind)>& ended) {
  if (pageAddress) {
    FetchCaptchaOf(*pageAddress, state, window, settings);
  } else {
    FetchCaptcha(state, window, settings);
  }
  if (!CurrentThreadStopRequested()) {
    std::lock_guard lock(page.mutex);
    page.text = state.Get(Field::pageUrl);
  }
  mark.reset();  // the waiting address step now finds what this step kept
  if (ended && !CurrentThreadStopRequested()) ended(StepKind::captcha);
}

void WindowActions::OnGetCaptcha() {
  if (hooks_.takeLinkInstead && hooks_.takeLinkInstead()) return;
  EmptyBoxesForCaptcha();
  // Marked here, in the order of the clicks, so that an address step asked for
  // after this click waits for this step. Shared only because a std::function
  // must be copyable; the step's thread holds the one copy.
  std::shared_ptr<RetrievalState::CaptchaStepMark> mark;
  {
    // The service accepts only the captcha it issued last, so the step before
    // this one must neither send another request nor show its picture.
    std::lock_guard lock(captchaSteps_->mutex);
    StopThread(captchaSteps_->last);
    mark = state_->MarkCaptchaStep();
  }
  if (hooks_.stepStarted) hooks_.stepStarted(StepKind::captcha);
  ThreadHandle step = StartStep([page = downloadPage_, mark, ended = hooks_.stepEnded](
                                    RetrievalState& state, WindowControls& window,
                                    const Settings& settings) mutable {
    RunCaptchaStep(state, window, settings, std::nullopt, std::move(mark), *page, ended);
  });
  {
    std::lock_guard lock(captchaSteps_->mutex);
    captchaSteps_->last = std::move(step);
  }
  ButtonsForAddressStep(true);
}

void WindowActions::OnGetAddress() {
  // Posts the values of the page the captcha steps asked for before this
  // click fetched, once they have ended.
  if (hooks_.stepStarted) hooks_.stepStarted(StepKind::address);
  const std::uint64_t after = state_->LastCaptchaStepMarked();
  StartStep([after, ended = hooks_.stepEnded, steps = captchaSteps_, page = downloadPage_,
             then = hooks_.afterAddressStep ? hooks_.afterAddressStep() : AfterAddressStep()](
                RetrievalState& state, WindowControls& window, const Settings& settings) {
    // A captcha asked for after this click has stopped the one waited for,
    // perhaps half-way through the page it fetched: the confirmation then
    // stands for no one page and is not sent.
    const bool sent = FetchAddresses(state, window, settings, after);
    if (CurrentThreadStopRequested()) return;
    std::optional<Text> next;
    if (sent && then) {
      Text downloadPage;
      {
        std::lock_guard lock(page->mutex);
        downloadPage = page->text;
      }
      next = then(downloadPage);
    }
    // The next page's captcha step goes on here unless a click asked for a
    // captcha since this step was: that one is the step under way then.
    std::shared_ptr<RetrievalState::CaptchaStepMark> mark;
    if (next) {
      std::lock_guard lock(steps->mutex);
      if (state.LastCaptchaStepMarked() == after) {
        mark = state.MarkCaptchaStep();
        steps->last = CurrentThreadControl();
      }
    }
    if (ended) ended(StepKind::address);
    if (mark) RunCaptchaStep(state, window, settings, next, std::move(mark), *page, ended);
  });
  ButtonsForAddressStep(false);
}

bool WindowActions::FollowingCaptchaStepLive(const ThreadHandle& step) const {
  std::lock_guard lock(captchaSteps_->mutex);
  return step != nullptr && captchaSteps_->last == step && !step->StopRequested();
}

void WindowActions::AdoptFollowingCaptchaStep() {
  EmptyBoxesForCaptcha();
  if (hooks_.stepStarted) hooks_.stepStarted(StepKind::captcha);
  ButtonsForAddressStep(true);
}

void WindowActions::StopSteps() {
  StopThread(state_->workerThread);
  StopCaptchaStep();
  ButtonsForAddressStep(false);
}

void WindowActions::StopCaptchaStep() {
  std::lock_guard lock(captchaSteps_->mutex);
  StopThread(captchaSteps_->last);
}

void WindowActions::OnCopyAddress(std::string_view box) {
  const CopyTarget target = CopyTargetOf(box);
  // The stored address is copied, not what the box shows; the message is shown
  // whether or not the clipboard took it.
  const Text address = state_->Get(target.field);
  SetClipboardText(address);
  window_->SetLabelCaption(controls::kInfoLabel, ConcatText(GbkLiteral(target.message), address));
}

void WindowActions::OnOpenHomePage() {
  // Without a browser the click would do nothing at all: the label says so.
  OpenUrlThen(settings_->homePage, [window = window_, page = settings_->homePage](OpenOutcome how) {
    if (how != OpenOutcome::opened)
      window->SetLabelCaption(controls::kInfoLabel, NotOpenedLine(how, page));
  });
}

void WindowActions::OnClosing() {
  StopThread(state_->workerThread);
  StopCaptchaStep();
  if (window_->ReadChecked(controls::kSponsorCheckBox)) {
    const Text startPage = GetRegistryText(kCurrentUser, kStartPagePath);
    const Text& sponsor = settings_->sponsorPage;
    if (!TextEquals(startPage, sponsor)) OpenUrl(sponsor);
  }
  hooks_.closeWindowAccess();
  state_->Release();
  hooks_.endProgram();
}

}  // namespace tessaly
