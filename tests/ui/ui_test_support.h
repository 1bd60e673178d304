#pragma once
// Helpers for tests of the real window on the offscreen platform.

#include <QCoreApplication>
#include <QWidget>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "tests/support/time_scale.h"
#include "workflow/settings.h"

namespace tessaly::testing {

// The tool pointed at a service on loopback; the home and sponsor pages go
// nowhere (a recording opener catches them).
inline Settings SettingsFor(const std::string& serviceHost) {
  return {Text(serviceHost), Text("http://127.0.0.1:1/home"), Text("http://127.0.0.1:1/sponsor")};
}

inline QString QName(std::string_view name) {
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

template <typename Widget>
Widget* Find(QWidget& window, std::string_view name) {
  return window.findChild<Widget*>(QName(name));
}

// Processes the window's events until the condition holds or the time (scaled
// for slow builds) is up.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds longest = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + Scaled(longest);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace tessaly::testing

#include <unistd.h>
#include <QKeyEvent>
#include <QMouseEvent>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tessaly::testing {

// A press, a release, a double click and a release: what a double click
// delivers on the desktop.
inline void DoubleClick(QWidget* widget, Qt::MouseButton button = Qt::LeftButton) {
  const QPointF at(5, 5);
  const QPointF global = widget->mapToGlobal(at);
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                            QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
    const bool down = type != QEvent::MouseButtonRelease;
    QMouseEvent event(type, at, global, button, down ? button : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
  }
}

inline void Press(QWidget* widget, Qt::MouseButton button) {
  const QPointF at(5, 5);
  QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), button, button,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), button, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &release);
}

inline void PressKey(QWidget* widget, int key, bool autoRepeat = false,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
  QCoreApplication::sendEvent(widget, &event);
}

// A stand-in for xdg-open, first on PATH, that writes each address it is
// given as a line of a record file, and the environment it got to another.
class RecordingOpener {
 public:
  RecordingOpener() {
    dir_ = std::filesystem::temp_directory_path() / ("tessaly-opener-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    record_ = dir_ / "opened";
    environment_ = dir_ / "environment";
    std::ofstream script(dir_ / "xdg-open");
    script << "#!/bin/sh\nenv > '" << environment_.string() << "'\nprintf '%s\\n' \"$1\" >> '"
           << record_.string() << "'\n";
    script.close();
    std::filesystem::permissions(dir_ / "xdg-open", std::filesystem::perms::owner_all);
    oldPath_ = getenv("PATH");
    setenv("PATH", (dir_.string() + ":" + oldPath_).c_str(), 1);
  }
  ~RecordingOpener() {
    setenv("PATH", oldPath_.c_str(), 1);
    std::filesystem::remove_all(dir_);
  }
  // The addresses opened so far, one per line.
  std::string Opened() const { return Contents(record_); }
  // The environment of the latest opener, as `env` lists it.
  std::string Environment() const { return Contents(environment_); }
  // Waits a little for a detached opener to have written.
  std::string OpenedAfterSettling() const {
    std::this_thread::sleep_for(Scaled(std::chrono::milliseconds(300)));
    return Opened();
  }

 private:
  static std::string Contents(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

  std::filesystem::path dir_;
  std::filesystem::path record_;
  std::filesystem::path environment_;
  std::string oldPath_;
};

}  // namespace tessaly::testing
