#include "ui/qt_window_controls.h"

#include <QLineEdit>
#include <QThread>
#include <memory>
#include <string>

#include "ui/picture_image.h"
#include "ui/post_to_window_thread.h"
#include "web/thread.h"

namespace tessaly {

QtWindowControls::QtWindowControls(MainWindow* window)
    : window_(window), receiver_(new WindowThreadInbox(window)) {
  for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
    const std::string name = edit->objectName().toStdString();
    // The boxes start empty: no conversion (and no code-page table) at start-up.
    shownText_[name] = edit->text().isEmpty() ? Text() : window->EditText(name);
    // Typed or set, the change is noted on the window's thread as it happens.
    watches_.push_back(QObject::connect(edit, &QLineEdit::textChanged, receiver_, [this, name] {
      Text shown = window_->EditText(name);
      std::lock_guard lock(mutex_);
      shownText_[name] = std::move(shown);
    }));
  }
}

QtWindowControls::~QtWindowControls() {
  for (const QMetaObject::Connection& watch : watches_) QObject::disconnect(watch);
}

void QtWindowControls::Post(std::function<void()> access) {
  // All accesses share one priority, so they keep the order they were posted
  // in; above the window's own repaints, so a step waiting for an answer does
  // not wait for the window to draw what changed before.
  receiver_->Post(std::move(access), Qt::HighEventPriority);
}

void QtWindowControls::Apply(std::function<void(MainWindow&)> access) {
  // A step stopped by the shutdown must not reach the window any more.
  const ThreadHandle issuer = CurrentThreadControl();
  auto guarded = [this, issuer, access = std::move(access)] {
    if (issuer && issuer->StopRequested()) return;
    MainWindow* window = nullptr;
    {
      std::lock_guard lock(mutex_);
      if (closed_) return;
      window = window_;
    }
    access(*window);
  };
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    if (QThread::currentThread() != window_->thread()) {
      const std::thread::id caller = std::this_thread::get_id();
      ++pending_[caller];
      Post([this, caller, guarded = std::move(guarded)] {
        guarded();
        std::lock_guard lock(mutex_);
        if (--pending_[caller] == 0) pending_.erase(caller);
      });
      return;
    }
  }
  guarded();
}

bool QtWindowControls::ShownText(std::string_view control, Text& text) {
  const ThreadHandle issuer = CurrentThreadControl();
  std::lock_guard lock(mutex_);
  if (closed_ || (issuer && issuer->StopRequested())) return true;  // answers empty
  // The window is there while the controls are not closed: Close comes first,
  // under this lock. Its own thread reads the box itself.
  if (QThread::currentThread() == window_->thread()) return false;
  // A write of this caller's still on its way: the box does not show it yet.
  if (pending_.contains(std::this_thread::get_id())) return false;
  const auto shown = shownText_.find(control);
  if (shown == shownText_.end()) return false;
  text = shown->second;
  return true;
}

bool QtWindowControls::Read(const std::function<void(MainWindow&)>& read) {
  auto done = std::make_shared<bool>(false);
  Apply([this, read, done](MainWindow& window) {
    read(window);
    {
      std::lock_guard lock(mutex_);
      *done = true;
    }
    // After the lock is let go, so the reader does not wake only to wait for
    // it. This runs on the window's thread, which also owns this object's
    // owner, so the object is still there.
    answered_.notify_all();
  });
  std::unique_lock lock(mutex_);
  const ThreadHandle issuer = CurrentThreadControl();
  // The wait ends when the answer comes, the window closes or the step is stopped.
  while (!*done && !closed_ && !(issuer && issuer->StopRequested()))
    answered_.wait_for(lock, std::chrono::milliseconds(100));
  return *done;
}

void QtWindowControls::SetEditText(std::string_view control, const Text& text) {
  Apply(
      [name = std::string(control), text](MainWindow& window) { window.SetEditText(name, text); });
}

Text QtWindowControls::ReadEditText(std::string_view control) {
  Text shown;
  if (ShownText(control, shown)) return shown;
  auto text = std::make_shared<Text>();
  Read([name = std::string(control), text](MainWindow& window) { *text = window.EditText(name); });
  return *text;
}

void QtWindowControls::SetLabelCaption(std::string_view control, const Text& caption) {
  Apply([name = std::string(control), caption](MainWindow& window) {
    window.SetLabelCaption(name, caption);
  });
}

void QtWindowControls::SetButtonDisabled(std::string_view control, bool disabled) {
  Apply([name = std::string(control), disabled](MainWindow& window) {
    window.SetButtonDisabled(name, disabled);
  });
}

void QtWindowControls::SetPicture(std::string_view control, const Bytes& image) {
  Apply([name = std::string(control), picture = JpegToImage(image)](MainWindow& window) {
    window.SetPicture(name, picture);
  });
}

bool QtWindowControls::ReadChecked(std::string_view control) {
  auto checked = std::make_shared<bool>(false);
  Read([name = std::string(control), checked](MainWindow& window) {
    *checked = window.Checked(name);
  });
  return *checked;
}

void QtWindowControls::Uncounted(std::function<void()> work) {
  auto unlessClosed = [this, work = std::move(work)] {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return;
    }
    work();
  };
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    if (QThread::currentThread() != window_->thread()) {
      Post(std::move(unlessClosed));
      return;
    }
  }
  unlessClosed();
}

void QtWindowControls::ShowBusy(std::function<bool()> busy) {
  Uncounted([this, busy = std::move(busy)] { window_->SetBusy(busy()); });
}

void QtWindowControls::AfterAccesses(std::function<void()> work) {
  // Not counted among the caller's writes: it writes no box, and the work
  // (the next step, started from it, may run on this same pooled thread)
  // must find the boxes' text as the window shows it, not wait for it.
  Uncounted([issuer = CurrentThreadControl(), work = std::move(work)] {
    if (!issuer || !issuer->StopRequested()) work();
  });
}

void QtWindowControls::Close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  answered_.notify_all();
}

}  // namespace tessaly
