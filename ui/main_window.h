#pragma once
// The one window: its controls at their fixed places with their start texts
// and states, and the events it reports. Every access by control name here
// runs on the window's thread; QtWindowControls brings other threads' accesses
// here in order.

#include <QImage>
#include <QWidget>
#include <functional>
#include <string>
#include <string_view>

#include "text/types.h"
#include "ui/handoff_events.h"
#include "ui/window_events.h"

class QMenu;
class QMimeData;

namespace tessaly {

// What the window offers a queue of addresses; each may be left unset.
struct WindowQueueHooks {
  // A dropped or pasted text: true when it held several addresses and became
  // a queue (the text is then not inserted anywhere).
  std::function<bool(const std::string& text)> takeText;
  std::function<void()> showQueue;
  std::function<void()> skipCurrent;
  // Ctrl+Shift+C: the queue's plain addresses on the clipboard.
  std::function<void()> copyPlainAddresses;
  // The menu's 监视剪贴板: whether the clipboard is watched, and switching it.
  std::function<bool()> clipboardWatched;
  std::function<void(bool on)> watchClipboard;
};

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  MainWindow();
  ~MainWindow() override;

  // Where the window reports its events; until set, they go nowhere.
  void SetEvents(WindowEvents* events) { events_ = events; }
  // Where the address boxes' hand-off entries go; until set, they are disabled.
  void SetHandoffEvents(HandoffEvents* events) { handoff_ = events; }

  // Where a page address or a link dropped on the window goes (UTF-8); until
  // set, nothing can be dropped.
  void SetDropTaker(std::function<void(const std::string&)> take) { dropTaker_ = std::move(take); }
  void SetQueueHooks(WindowQueueHooks hooks) { queue_ = std::move(hooks); }

  // What the page-address box's menu entry 设置… opens; until set, the entry is disabled.
  void SetSettingsOpener(std::function<void()> open) { settingsOpener_ = std::move(open); }

  // Brings the window up from wherever it is (minimised, behind others) for an
  // address a second start handed over.
  void Raise();

  // The menu a right click on an address box opens: the box's usual edit
  // entries, then the hand-off entries. The caller owns it.
  QMenu* AddressMenu(std::string_view box);

  // The page-address box's menu: its usual edit entries, the queue's, then
  // 设置…. The caller owns it.
  QMenu* PageAddressMenu();

  // Shows the window with an outer size of 570 x 356, centred on its screen
  // (under Wayland the compositor places it, and may give it more room).
  void ShowCentred();

  void SetEditText(std::string_view control, const Text& text);
  Text EditText(std::string_view control) const;
  void SetLabelCaption(std::string_view control, const Text& caption);
  void SetButtonDisabled(std::string_view control, bool disabled);
  // A null image removes the picture.
  void SetPicture(std::string_view control, const QImage& picture);
  bool Checked(std::string_view control) const;
  bool HasPicture(std::string_view control) const;
  // A queue's captcha is shown: the window comes forward with the captcha box
  // in focus, its text selected, so the next keys typed are the code.
  void FocusCaptcha();
  // A busy cursor over the application while a step waits on the network.
  void SetBusy(bool busy);
  bool Busy() const { return busy_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildControls();
  void FitFrameAndCentre();
  // Fixed where the window manager keeps to it; under Wayland, the least size.
  void HoldClientSize(QSize size);
  void NameAfterLabel(QWidget* control, std::string_view labelName);
  template <typename Widget>
  Widget* Control(std::string_view name) const;

  void Report(void (WindowEvents::*event)());
  // A dropped text of several addresses, for the queue.
  bool DroppedQueue(const QMimeData* data) const;

  WindowEvents* events_ = nullptr;
  HandoffEvents* handoff_ = nullptr;
  std::function<void(const std::string&)> dropTaker_;
  std::function<void()> settingsOpener_;
  WindowQueueHooks queue_;
  bool created_ = false;
  bool busy_ = false;
};

}  // namespace tessaly
