#pragma once
// A watched clipboard: while on, a text another program puts on the
// clipboard is read and handed on; the program's own copies (an address
// double-clicked, the queue's addresses, a command) are not. On X11 the
// clipboard's changes come in the background; under Wayland Qt hears of them
// only while one of the program's windows has the focus. Window's thread.

#include <QObject>
#include <functional>
#include <string>

namespace tessaly {

class ClipboardWatch : public QObject {
  Q_OBJECT

 public:
  // `take` gets each text, UTF-8, as it comes.
  ClipboardWatch(std::function<void(const std::string&)> take, bool on);

  bool On() const { return on_; }
  void SetOn(bool on) { on_ = on; }
  // How many texts were handed on so far.
  int TextsTaken() const { return taken_; }

 private:
  void Changed();

  std::function<void(const std::string&)> take_;
  bool on_;
  int taken_ = 0;
};

}  // namespace tessaly
