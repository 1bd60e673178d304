// A deliberate data race for the ThreadSanitizer build: one write on a plain
// thread, one in a timer callback on the Qt event loop, nothing ordering them.
// The test run expects ThreadSanitizer to report it; if the suppressions hid
// it, they would hide every race in the window's code too, since all of it
// runs under Qt's event dispatch.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <thread>

namespace {

int unguarded = 0;

[[gnu::noinline]] void WriteFromWorker() { unguarded = 1; }
[[gnu::noinline]] void WriteFromEventLoop() { unguarded = 2; }

}  // namespace

int main(int argc, char** argv) {
  // The same application and platform as the window's tests.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::thread worker(WriteFromWorker);
  QTimer::singleShot(100, &app, [] {
    WriteFromEventLoop();
    QCoreApplication::quit();
  });
  const int code = QApplication::exec();
  worker.join();
  std::printf("tsan_canary: unreported race, last value %d\n", unguarded);
  return code;
}
