// Deliberate data races for the ThreadSanitizer build. The test run expects
// ThreadSanitizer to report each; one it stopped seeing would mean the
// suppressions hide the same kind of race in the window's code.
//
//   tsan_canary               one write on a plain thread, one in a timer
//                             callback on the Qt event loop, nothing ordering
//                             them: all the window's code runs under Qt's
//                             event dispatch.
//   tsan_canary posted-buffer a worker writes a buffer and posts it with
//                             QMetaObject::invokeMethod, without hand-over
//                             marks; the window's thread reads it and Qt frees
//                             it there. Only Qt's own lock orders the two,
//                             which ThreadSanitizer cannot see: the race the
//                             marks of ui/post_to_window_thread.h answer.
#include <QApplication>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

int unguarded = 0;

[[gnu::noinline]] void WriteFromWorker() { unguarded = 1; }
[[gnu::noinline]] void WriteFromEventLoop() { unguarded = 2; }

int TimerRace(QApplication& app) {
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

// Relaxed on purpose: ThreadSanitizer orders nothing by it, so the only order
// between the worker's writes and the window thread's free is Qt's queue.
std::atomic<bool> posted{false};
std::size_t shownSize = 0;

[[gnu::noinline]] void PostBufferFromWorker() {
  std::string buffer(4096, '\0');
  std::memset(buffer.data(), 'x', buffer.size());
  QMetaObject::invokeMethod(
      qApp, [buffer = std::move(buffer)] { shownSize = buffer.size(); }, Qt::QueuedConnection);
  posted.store(true, std::memory_order_relaxed);
}

int PostedBufferRace() {
  std::thread worker(PostBufferFromWorker);
  // Waits without running the event loop, then delivers the posted call
  // directly, as Qt does for events posted while it is already dispatching:
  // no wake-up of the loop is read in between, so nothing else orders them.
  while (!posted.load(std::memory_order_relaxed)) std::this_thread::yield();
  QCoreApplication::sendPostedEvents();
  worker.join();
  std::printf("tsan_canary: unreported race, buffer of %zu bytes\n", shownSize);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The same application and platform as the window's tests.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc > 1 && std::strcmp(argv[1], "posted-buffer") == 0) return PostedBufferRace();
  return TimerRace(app);
}
