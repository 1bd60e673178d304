#include "ui/qt_window_controls.h"

#include <QThread>
#include <memory>
#include <string>

#include "image/jpeg_display.h"
#include "web/thread.h"

namespace tessaly {
namespace {

// The picture's pixels, decoded on the calling thread so the window's thread
// only shows them. No picture gives a null image.
QImage ToImage(const Bytes& jpeg) {
  const std::optional<DecodedPicture> picture = DecodeJpegForDisplay(jpeg);
  if (!picture) return {};
  const QImage::Format format =
      picture->channels == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888;
  const QImage view(picture->pixels.data(), picture->width, picture->height,
                    picture->width * picture->channels, format);
  return view.copy();  // the view borrows the pixels; the copy owns them
}

}  // namespace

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
      // Events posted to one receiver are delivered in the order posted.
      QMetaObject::invokeMethod(window_, guarded, Qt::QueuedConnection);
      return;
    }
  }
  guarded();
}

bool QtWindowControls::Read(const std::function<void(MainWindow&)>& read) {
  auto done = std::make_shared<bool>(false);
  Apply([this, read, done](MainWindow& window) {
    read(window);
    std::lock_guard lock(mutex_);
    *done = true;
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
  Apply([name = std::string(control), picture = ToImage(image)](MainWindow& window) {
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

void QtWindowControls::ShowBusy(std::function<bool()> busy) {
  auto apply = [this, busy = std::move(busy)] {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return;
    }
    window_->SetBusy(busy());
  };
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    if (QThread::currentThread() != window_->thread()) {
      QMetaObject::invokeMethod(window_, std::move(apply), Qt::QueuedConnection);
      return;
    }
  }
  apply();
}

void QtWindowControls::Close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  answered_.notify_all();
}

}  // namespace tessaly
