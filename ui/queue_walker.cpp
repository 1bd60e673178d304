#include "ui/queue_walker.h"

#include "handoff/handoff_from_store.h"
#include "handoff/wrapped_link.h"
#include "ui/link_words.h"
#include "text/code_pages.h"
#include "text/utf8.h"
#include "ui/post_to_window_thread.h"
#include "workflow/control_names.h"
#include "workflow/download_page.h"
#include "workflow/failure_messages.h"

namespace tessaly {
namespace {

// What the page-address box shows for the entry's page.
Text PageBoxText(const QueueEntry& entry) {
  return Utf8BytesToGbk(Bytes(std::string_view(entry.address.address)));
}

// The window's words for a failed exchange, after what did not come.
std::string FailureWords(const char* what, const std::optional<ExchangeOutcome>& failed) {
  std::string words = what;
  const Text line = failed ? ExchangeFailureLine(*failed) : Text();
  words += line.empty() ? std::string("没有应答") : GbkToUtf8(line);
  return words;
}

std::string VerdictWords(const PageVerdict& verdict, int tries) {
  switch (verdict.end) {
    case PageEnd::pageFailed:
      return FailureWords("下载页面没有取到：", verdict.failed);
    case PageEnd::noHashKey:
      return "页面里没有散列值：不是文件的下载页面，或文件已删除";
    case PageEnd::noCaptcha:
      return FailureWords("没有取到验证码图片：", verdict.failed);
    case PageEnd::confirmFailed:
      return FailureWords("获取地址没有应答：", verdict.failed);
    case PageEnd::codeRefused:
      return "验证码 " + std::to_string(tries) + " 次都被拒绝";
    case PageEnd::going:
    case PageEnd::resolved:
      break;
  }
  return {};
}

}  // namespace

QueueWalker::QueueWalker(std::shared_ptr<RetrievalState> state,
                         std::shared_ptr<WindowControls> window, WalkerHooks hooks,
                         bool sendAsResolved)
    : state_(std::move(state)),
      window_(std::move(window)),
      hooks_(std::move(hooks)),
      sendAsResolved_(sendAsResolved) {}

std::size_t QueueWalker::Add(const std::vector<PickedAddress>& addresses) {
  const std::size_t before = queue_.Size();
  const std::size_t added = queue_.Add(addresses);
  if (added > 0 && listener_ != nullptr) listener_->RowsAdded(before, before + added - 1);
  for (std::size_t row = before; row < before + added; ++row)
    if (queue_.At(row).address.kind == AddressKind::wrappedLink) DecodeLink(row);
  if (hooks_.showQueue) hooks_.showQueue();
  if (!current_ && !handingOn_) StartNext();
  return added;
}

bool QueueWalker::Active() const { return current_ || handingOn_ || queue_.NextWaiting(); }

std::optional<std::size_t> QueueWalker::CurrentRow() const {
  return current_ ? queue_.RowOf(*current_) : std::nullopt;
}

void QueueWalker::Changed(std::size_t row) {
  if (listener_ != nullptr) listener_->RowChanged(row);
}

void QueueWalker::MoveOn(MoveFrom from) {
  current_.reset();
  // The step's notice runs from the window's loop, behind the step's own
  // accesses, with nothing of the page left to come: the next page starts
  // there, without another turn of the loop between the two steps. Not from
  // inside a button's click: its handler may still be at work.
  if (from == MoveFrom::stepNotice) {
    if (!handingOn_) StartNext();
    return;
  }
  ApplicationInbox().Post([alive = std::weak_ptr<bool>(alive_), this] {
    if (alive.lock() && !current_ && !handingOn_) StartNext();
  });
}

void QueueWalker::DecodeLink(std::size_t row) {
  // No exchange and no session: decoded as it comes, beside whatever page is
  // under way, and its boxes are left to that page.
  QueueEntry& entry = queue_.At(row);
  const LinkDecoding decoding = DecodeWrappedLink(entry.address.address);
  if (!decoding.link) {
    entry.state = EntryState::failed;
    entry.failure = EntryFailure::badLink;
    entry.reason = GbkToUtf8(RefusedLinkLine(decoding.refusal));
    Changed(row);
    return;
  }
  LinkAddresses addresses = AddressesOf(*decoding.link);
  entry.plain = Text(std::move(addresses.plain));
  entry.thunder = Text(std::move(addresses.thunder));
  entry.flashget = Text(std::move(addresses.flashget));
  entry.record = HandoffRecordFor(AddressBox::plain, entry.plain, AddressSource::link, {});
  entry.state = EntryState::resolved;
  Changed(row);
  if (!sendAsResolved_ || !entry.record || !hooks_.sendToAria2) return;
  const std::uint64_t id = entry.id;
  hooks_.sendToAria2(*entry.record, [alive = std::weak_ptr<bool>(alive_), this, id](bool sent) {
    if (alive.lock()) HandedOn(id, sent);
  });
}

void QueueWalker::HandedOn(std::uint64_t id, bool sent) {
  const std::optional<std::size_t> at = queue_.RowOf(id);
  if (!at) return;
  QueueEntry& done = queue_.At(*at);
  if (sent) {
    done.state = EntryState::sentToAria2;
  } else {
    done.state = EntryState::failed;
    done.failure = EntryFailure::handoffFailed;
    done.reason = "没有交给 aria2";
  }
  Changed(*at);
}

void QueueWalker::StartNext() {
  if (const std::optional<std::size_t> row = queue_.NextWaiting()) StartPage(*row);
}

void QueueWalker::StartPage(std::size_t row) {
  QueueEntry& entry = queue_.At(row);
  current_ = entry.id;
  entry.state = EntryState::resolving;
  Changed(row);
  // The boxes and the label show this page, as for an address typed in.
  window_->SetEditText(controls::kPageAddressBox, PageBoxText(entry));
  // This page's captcha step may be under way already, gone on to from the
  // address step of the page before; any other is replaced by a new one.
  const std::shared_ptr<FollowOn> followed = std::exchange(adopting_, nullptr);
  if (followed && followed->nextId == entry.id && hooks_.followingCaptchaLive &&
      hooks_.adoptCaptcha && hooks_.followingCaptchaLive(followed->thread)) {
    hooks_.adoptCaptcha();
    return;
  }
  hooks_.getCaptcha();
}

AfterAddressStep QueueWalker::PlanAfterAddressStep() {
  // A page handed to aria2 holds the next back until aria2 took it.
  if (!current_ || (sendAsResolved_ && hooks_.sendToAria2)) return {};
  std::erase_if(followOns_, [this](const auto& planned) { return planned->resolvedId != *current_; });
  const std::optional<std::size_t> next = queue_.NextWaiting();
  if (!next) return {};
  auto followOn = std::make_shared<FollowOn>();
  followOn->resolvedId = *current_;
  followOn->nextId = queue_.At(*next).id;
  followOns_.push_back(followOn);
  return [followOn, state = state_, page = PageBoxText(queue_.At(*next))](
             const Text& downloadPage) -> std::optional<Text> {
    const PageVerdict verdict = JudgeAddressStep(*state);
    if (verdict.end != PageEnd::resolved) return std::nullopt;
    std::lock_guard lock(followOn->mutex);
    followOn->verdict = verdict;
    followOn->resolution = KeepResolution(*state, downloadPage);
    followOn->thread = CurrentThreadControl();
    return page;
  };
}

void QueueWalker::OnStepStarted(StepKind step) {
  const std::optional<std::size_t> row = CurrentRow();
  if (!row || step != StepKind::address) return;
  queue_.At(*row).state = EntryState::resolving;
  Changed(*row);
}

void QueueWalker::OnStepEnded(StepKind step) {
  const std::optional<std::size_t> row = CurrentRow();
  if (!row) return;
  QueueEntry& entry = queue_.At(*row);
  if (step == StepKind::captcha) {
    // A confirmation of the page before must not be read as this one's.
    state_->Record(Exchange::confirmation, std::nullopt);
    entry.description = GbkToUtf8(ParseDescription(state_->Get(Field::pageText)));
    const PageVerdict verdict = JudgeCaptchaStep(*state_, hooks_.pictureShown());
    if (Ends(verdict.end)) {
      entry.verdict = verdict;
      Fail(*row, EntryFailure::page, VerdictWords(verdict, 0), MoveFrom::stepNotice);
      return;
    }
    entry.state = EntryState::waitingForCode;
    Changed(*row);
    if (hooks_.focusCaptcha) hooks_.focusCaptcha();
    return;
  }
  // An address step that sent nothing (a newer captcha overtook it) changes nothing.
  if (!state_->Report().confirmation) return;
  // A thread that went on to the next page kept this one's values: the state
  // is that page's by now.
  std::shared_ptr<FollowOn> followOn;
  std::optional<PageVerdict> keptVerdict;
  std::optional<Resolution> kept;
  for (const std::shared_ptr<FollowOn>& planned : std::exchange(followOns_, {})) {
    std::lock_guard lock(planned->mutex);
    if (planned->resolvedId != entry.id || !planned->verdict) continue;
    followOn = planned;
    keptVerdict = planned->verdict;
    kept = planned->resolution;
    break;
  }
  const PageVerdict verdict = keptVerdict ? *keptVerdict : JudgeAddressStep(*state_);
  entry.verdict = verdict;
  if (verdict.end == PageEnd::resolved) {
    if (kept) adopting_ = followOn;
    Resolved(*row, kept ? std::move(*kept) : KeepResolution(*state_, hooks_.downloadPage()));
    // Not taken over (nothing waits now, or aria2 holds the queue): the step
    // gone on to is not this queue's, unless something replaced it already.
    if (const std::shared_ptr<FollowOn> left = std::exchange(adopting_, nullptr))
      if (hooks_.followingCaptchaLive && hooks_.followingCaptchaLive(left->thread) &&
          hooks_.stopSteps)
        hooks_.stopSteps();
  } else if (verdict.end == PageEnd::codeRefused) {
    if (entry.tries.RefusedOneMore()) {
      hooks_.getCaptcha();  // a new captcha for the same page, with no click
    } else {
      Fail(*row, EntryFailure::codeRefused, VerdictWords(verdict, entry.tries.Used()),
           MoveFrom::stepNotice);
    }
  } else {
    Fail(*row, EntryFailure::page, VerdictWords(verdict, 0), MoveFrom::stepNotice);
  }
}

QueueWalker::Resolution QueueWalker::KeepResolution(const RetrievalState& state,
                                                    const Text& downloadPage) {
  Resolution kept{state.Get(Field::plainAddress), state.Get(Field::thunderAddress),
                  state.Get(Field::flashgetAddress)};
  kept.record =
      HandoffRecordFor(AddressBox::plain, kept.plain, AddressSource::retrieval, downloadPage);
  return kept;
}

void QueueWalker::Resolved(std::size_t row, Resolution resolution) {
  QueueEntry& entry = queue_.At(row);
  entry.plain = std::move(resolution.plain);
  entry.thunder = std::move(resolution.thunder);
  entry.flashget = std::move(resolution.flashget);
  entry.record = std::move(resolution.record);
  entry.state = EntryState::resolved;
  Changed(row);
  if (!sendAsResolved_ || !entry.record || !hooks_.sendToAria2) {
    MoveOn(MoveFrom::stepNotice);
    return;
  }
  handingOn_ = true;
  const std::uint64_t id = entry.id;
  hooks_.sendToAria2(*entry.record, [alive = std::weak_ptr<bool>(alive_), this, id](bool sent) {
    if (!alive.lock()) return;
    handingOn_ = false;
    HandedOn(id, sent);
    if (current_ == id) MoveOn(MoveFrom::elsewhere);
  });
}

void QueueWalker::Fail(std::size_t row, EntryFailure failure, std::string reason,
                       MoveFrom from) {
  QueueEntry& entry = queue_.At(row);
  entry.state = EntryState::failed;
  entry.failure = failure;
  entry.reason = std::move(reason);
  Changed(row);
  if (current_ == entry.id) MoveOn(from);
}

void QueueWalker::Skip(std::size_t row) {
  if (row >= queue_.Size()) return;
  const bool current = current_ == queue_.At(row).id && !handingOn_;
  if (!queue_.Skip(row)) return;
  queue_.At(row).reason = "已跳过";
  Changed(row);
  if (!current) return;
  if (hooks_.stopSteps) hooks_.stopSteps();
  MoveOn(MoveFrom::elsewhere);
}

void QueueWalker::SkipCurrent() {
  if (const std::optional<std::size_t> row = CurrentRow()) Skip(*row);
}

void QueueWalker::RetryFailed() {
  for (const std::size_t row : queue_.RetryFailed()) Changed(row);
  if (!current_ && !handingOn_) StartNext();
}

void QueueWalker::Remove(std::size_t row) {
  if (row >= queue_.Size()) return;
  const bool current = current_ == queue_.At(row).id;
  queue_.Remove(row);
  if (listener_ != nullptr) listener_->RowRemoved(row);
  if (!current) return;
  if (!handingOn_ && hooks_.stopSteps) hooks_.stopSteps();
  MoveOn(MoveFrom::elsewhere);
}

}  // namespace tessaly
