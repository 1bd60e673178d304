/*
 * Exercises the clipboard, the opening of addresses and event processing against a running Qt
 * application instead of fakes. The clipboard and event tests need a QGuiApplication that already
 * exists on the thread running them, and they start a second thread to show what is refused or
 * left alone there. PATH and the event processor belong to the whole process, so the tests that
 * change them set them back at the end.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/time_scale.h"
#include "text/events.h"
#include "text/gbk_literal.h"
#include "text/platform/clipboard.h"
#include "text/platform/open_url.h"
#include "text/platform/qt_events.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

TEST(Clipboard, TakesGbkTextOnGuiThread) {
  ASSERT_TRUE(SetClipboardText(GbkLiteral("中文 http://x/")));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("中文 http://x/"));
  ASSERT_TRUE(SetClipboardText(Text()));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
}

// The answer starts as true, so only the call itself can make it false, and join makes it readable
// here without a race.
TEST(Clipboard, RefusesFromOtherThreadWithoutChange) {
  ASSERT_TRUE(SetClipboardText("kept"));
  bool answer = true;
  std::thread([&answer] { answer = SetClipboardText("other"); }).join();
  EXPECT_FALSE(answer);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

// A stand-in for xdg-open, first on PATH, that records its arguments after a pause.
class OpenUrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tessaly-open-" + std::to_string(getpid()));
    fs::create_directories(dir);
    record = dir / "opened";
    // The script writes to a .tmp file and renames it, so the record appears only once it is whole
    // and a poll can't read half of it. Streaming a path puts it in double quotes, which the shell
    // joins with the .tmp that follows.
    std::ofstream script(dir / "xdg-open");
    script << "#!/bin/sh\nsleep 1\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " << record
           << ".tmp\nmv " << record << ".tmp " << record << "\n";
    // Closed before use: this flushes the text, and Linux won't execute a file that is still open
    // for writing.
    script.close();
    fs::permissions(dir / "xdg-open", fs::perms::owner_all);
    oldPath = getenv("PATH");
    // The old PATH stays behind the new folder because the script itself needs sleep and mv from
    // it.
    setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", oldPath.c_str(), 1);
    fs::remove_all(dir);
  }
  // Polls every 50 ms, for about five seconds at a time scale of 1. If the record never appears,
  // the result is an empty string and the caller's comparison fails.
  std::string WaitForRecord() {
    for (int i = 0; i < 100 * testing::TestTimeScale() && !fs::exists(record); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(record);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  fs::path dir;
  fs::path record;
  std::string oldPath;
};

TEST_F(OpenUrlTest, HandsAddressOverAsOneArgumentAndReturnsAtOnce) {
  QElapsedTimer timer;
  timer.start();
  OpenUrl("http://127.0.0.1:1/a b;$(touch pwned)");
  EXPECT_LT(timer.elapsed(), 800);  // the stand-in takes a second
  EXPECT_EQ(WaitForRecord(), "http://127.0.0.1:1/a b;$(touch pwned)\n");
  EXPECT_FALSE(fs::exists("pwned"));
}

TEST(QtEvents, ProcessesPendingEventsOnGuiThreadOnly) {
  InstallQtEventProcessor();
  bool ran = false;
  QTimer::singleShot(0, [&ran] { ran = true; });
  ProcessEvents();
  EXPECT_TRUE(ran);
  // A thread without an event loop returns at once, gets no loop of its own and
  // leaves the window thread's events to that thread.
  bool ranForWindowThread = false;
  QTimer::singleShot(0, [&ranForWindowThread] { ranForWindowThread = true; });
  std::chrono::steady_clock::duration took{};
  bool workerGotDispatcher = true;
  // The window thread sits in join meanwhile, so if the second timer fires before the join
  // returns, the worker ran it.
  std::thread([&] {
    const auto start = std::chrono::steady_clock::now();
    ProcessEvents();
    took = std::chrono::steady_clock::now() - start;
    workerGotDispatcher = QAbstractEventDispatcher::instance() != nullptr;
  }).join();
  EXPECT_LT(took, testing::Scaled(std::chrono::milliseconds(50)));
  EXPECT_FALSE(workerGotDispatcher);
  EXPECT_FALSE(ranForWindowThread);
  // Shows that the timer was still pending, not lost, after the worker's call.
  ProcessEvents();
  EXPECT_TRUE(ranForWindowThread);
  SetEventProcessor(nullptr);
}

}  // namespace
}  // namespace tessaly
