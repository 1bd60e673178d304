// The window under a real compositor: shown, asked to be maximized as the
// title bar's button does, and put back. Prints what it went through; ends 0
// when the window survived with every control where it stood, 1 when it did
// not, 3 when the compositor never gave it a new size. A compositor that
// rejects the window's answer ends this process with Qt's own error.
#include <QApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <functional>

#include "ui/main_window.h"

namespace {

QMap<QString, QRect> Places(const QWidget& window) {
  QMap<QString, QRect> places;
  for (const QWidget* control : window.findChildren<QWidget*>())
    if (!control->objectName().isEmpty()) places[control->objectName()] = control->geometry();
  return places;
}

// Runs the events until the condition holds, for at most `limit` ms.
bool Await(const std::function<bool()>& condition, int limit) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > limit) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  }
  return true;
}

// Lets the compositor see what the window drew at its new size, and answer.
void Settle(QWidget& window) {
  window.repaint();
  for (int i = 0; i < 3; ++i) {
    QGuiApplication::sync();
    QCoreApplication::processEvents();
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const int limit = 10000 * qMax(1, qEnvironmentVariableIntValue("TESSALY_TEST_TIME_SCALE"));
  tessaly::MainWindow window;
  window.ShowCentred();
  if (!Await([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, limit)) {
    std::printf("the window was never shown\n");
    return 1;
  }
  Settle(window);
  const QSize design = window.size();
  const QMap<QString, QRect> places = Places(window);
  std::printf("shown on %s: %dx%d\n", qPrintable(QGuiApplication::platformName()), design.width(),
              design.height());

  window.setWindowState(Qt::WindowMaximized);
  if (!Await([&] { return window.size() != design; }, limit)) {
    Settle(window);
    std::printf("maximize asked: the compositor kept the window at %dx%d\n", window.width(),
                window.height());
    return 3;
  }
  Settle(window);
  std::printf("maximized: %dx%d, state %s\n", window.width(), window.height(),
              window.isMaximized() ? "maximized" : "normal");
  bool inPlace = Places(window) == places;

  window.setWindowState(Qt::WindowNoState);
  const bool back = Await([&] { return window.size() == design; }, limit);
  Settle(window);
  std::printf("restored: %dx%d%s\n", window.width(), window.height(),
              back ? "" : " (not the design's size)");
  inPlace = inPlace && Places(window) == places;
  std::printf("controls %s\n", inPlace ? "where they stood" : "moved");
  return inPlace && back ? 0 : 1;
}
