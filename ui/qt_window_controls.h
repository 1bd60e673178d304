#pragma once
// The window accesses for any thread. Writes are posted to the window's thread
// and applied there in the order issued; a read waits until the window's
// thread has applied the caller's earlier writes and then answers what the box
// shows. The edit boxes' texts are also kept here as the window changes them,
// so a caller with no write on its way reads without a round trip to the
// window's thread. A stopped step's accesses are dropped, and once the window
// closes every access is dropped (reads answer empty), so no step can touch it
// then.

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ui/main_window.h"
#include "ui/post_to_window_thread.h"
#include "workflow/window_controls.h"

namespace tessaly {

class QtWindowControls : public WindowControls {
 public:
  explicit QtWindowControls(MainWindow* window);
  ~QtWindowControls() override;
  QtWindowControls(const QtWindowControls&) = delete;
  QtWindowControls& operator=(const QtWindowControls&) = delete;

  void SetEditText(std::string_view control, const Text& text) override;
  Text ReadEditText(std::string_view control) override;
  void SetLabelCaption(std::string_view control, const Text& caption) override;
  void SetButtonDisabled(std::string_view control, bool disabled) override;
  void SetPicture(std::string_view control, const Bytes& image) override;
  bool ReadChecked(std::string_view control) override;

  // Not a step's access: from any thread, the window shows a busy cursor
  // exactly while busy() answers true when the window's thread gets to it.
  // Never dropped for a stopped issuer, so the last step to end clears it.
  void ShowBusy(std::function<bool()> busy);

  // Runs `work` on the window's thread after the accesses the calling thread
  // issued before; dropped like them for a stopped caller or a closed window.
  void AfterAccesses(std::function<void()> work);

  // From now on every access is dropped; waiting reads return at once. Called
  // before the window is destroyed.
  void Close();

 private:
  // Queues the access for the window's thread, behind those queued before it.
  void Post(std::function<void()> access);
  // Runs the access on the window's thread: at once when called there,
  // otherwise posted behind the accesses issued before it.
  void Apply(std::function<void(MainWindow&)> access);
  // Runs the work on the window's thread, at once when called there, unless
  // the window is closed by then; not one of the caller's pending writes.
  void Uncounted(std::function<void()> work);
  // Runs a read there and waits for it; false when the window closed first.
  bool Read(const std::function<void(MainWindow&)>& read);

  // What the edit box shows, as the window's thread last saw it change.
  bool ShownText(std::string_view control, Text& text);

  MainWindow* window_;
  WindowThreadInbox* receiver_;  // the window's child: it goes with the window
  std::vector<QMetaObject::Connection> watches_;
  std::mutex mutex_;
  std::condition_variable answered_;
  bool closed_ = false;
  std::map<std::string, Text, std::less<>> shownText_;
  // Per issuing thread, its writes posted and not yet applied.
  std::map<std::thread::id, int> pending_;
};

}  // namespace tessaly
