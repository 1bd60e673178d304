/*
 * Worker threads, the steps, call QtWindowControls against a real MainWindow, while the test's own
 * thread is the window's thread. Queued window work runs while WaitUntil waits, so a plain join or
 * future wait keeps the window busy. The tests check how a step's writes rank against other queued
 * work, that its reads agree with its writes, and that pixels survive the crossing between
 * threads. Steps are joined and the controls closed before the window goes.
 */
#include "ui/qt_window_controls.h"

#include <gd.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <atomic>
#include <future>
#include <thread>

#include "tests/support/time_scale.h"
#include "tests/ui/ui_test_support.h"
#include "ui/main_window.h"
#include "workflow/control_names.h"

namespace tessaly {
namespace {

using testing::Find;
using testing::WaitUntil;

QString Caption(MainWindow& window) { return Find<QLabel>(window, controls::kInfoLabel)->text(); }

TEST(QtWindowControls, AStepsAccessGoesAheadOfWorkTheWindowQueuedEarlier) {
  // Such as a repaint: a step waiting for an answer should not wait for it.
  MainWindow window;
  QtWindowControls controls(&window);
  window.SetLabelCaption(controls::kInfoLabel, "before");
  QString seen;
  bool ran = false;
  QMetaObject::invokeMethod(
      &window,
      [&] {
        seen = Caption(window);
        ran = true;
      },
      Qt::QueuedConnection);
  // The join runs no window events, so the lambda and this write are both pending when WaitUntil
  // starts. Taken in posting order, the lambda would see "before".
  std::thread step([&] { controls.SetLabelCaption(controls::kInfoLabel, "from the step"); });
  step.join();
  ASSERT_TRUE(WaitUntil([&] { return ran; }));
  EXPECT_EQ(seen, "from the step");
  controls.Close();
}

TEST(QtWindowControls, AStepsAccessesKeepTheirOrderAndReadsSeeTheWritesBefore) {
  MainWindow window;
  QtWindowControls controls(&window);
  std::atomic<bool> done{false};
  std::atomic<int> wrongReads{0};
  std::thread step([&] {
    for (int i = 0; i < 50; ++i) {
      const Text text(std::to_string(i));
      // Makes a read that overtakes the last write show up: in round 7 it would return "stale"
      // instead of "7".
      controls.SetEditText(controls::kCaptchaBox, "stale");
      controls.SetLabelCaption(controls::kInfoLabel, text);
      controls.SetEditText(controls::kCaptchaBox, text);
      if (controls.ReadEditText(controls::kCaptchaBox) != text) ++wrongReads;
    }
    controls.SetLabelCaption(controls::kInfoLabel, "last");
    done = true;
  });
  // A read may need the window's thread, so joining at once could block both threads for good. The
  // assertion on the result comes after the join, because destroying a joinable std::thread ends
  // the process.
  const bool ended = WaitUntil([&] { return done.load(); });
  if (!ended) controls.Close();  // lets a waiting read go
  step.join();
  ASSERT_TRUE(ended);
  ASSERT_TRUE(WaitUntil([&] { return Caption(window) == "last"; }));
  EXPECT_EQ(wrongReads, 0);
  EXPECT_EQ(Find<QLineEdit>(window, controls::kCaptchaBox)->text(), "49");
  controls.Close();
}

// The window's thread is busy (here: blocked in the test) and a step reads:
// what the box shows comes at once, as typed or set, without a round trip.
TEST(QtWindowControls, AReadWithNoWriteOnItsWayNeedsNoRoundTrip) {
  MainWindow window;
  QtWindowControls controls(&window);
  Find<QLineEdit>(window, controls::kPageAddressBox)->setText(QStringLiteral("http://h/file/1"));
  std::promise<Text> read;
  std::thread step([&] { read.set_value(controls.ReadEditText(controls::kPageAddressBox)); });
  auto answer = read.get_future();
  const bool atOnce =
      answer.wait_for(testing::Scaled(std::chrono::seconds(2))) == std::future_status::ready;
  // When the read did need the window, this lets it finish, so the join returns and the test fails
  // instead of hanging.
  if (!atOnce)
    WaitUntil(
        [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  step.join();
  EXPECT_TRUE(atOnce);
  EXPECT_EQ(answer.get(), Text("http://h/file/1"));
  // Typing changes what is read, and a closed window answers empty.
  Find<QLineEdit>(window, controls::kPageAddressBox)->setText(QStringLiteral("typed"));
  std::thread([&] {
    EXPECT_EQ(controls.ReadEditText(controls::kPageAddressBox), Text("typed"));
  }).join();
  controls.Close();
  std::thread([&] { EXPECT_EQ(controls.ReadEditText(controls::kPageAddressBox), Text()); }).join();
}

Bytes Jpeg(int width, int height) {
  gdImagePtr image = gdImageCreateTrueColor(width, height);
  if (image == nullptr) return {};
  // A new true-colour image is black, so only the left part turns red: x from 0 to 80 for a width
  // of 160.
  gdImageFilledRectangle(image, 0, 0, width / 2, height - 1, gdTrueColor(200, 30, 30));
  int size = 0;
  void* encoded = gdImageJpegPtr(image, &size, 90);
  gdImageDestroy(image);
  if (encoded == nullptr) return {};
  Bytes bytes(std::string(static_cast<const char*>(encoded), static_cast<std::size_t>(size)));
  gdFree(encoded);
  return bytes;
}

TEST(QtWindowControls, PictureFromAStepShowsItsDecodedPixels) {
  MainWindow window;
  QtWindowControls controls(&window);
  const Bytes jpeg = Jpeg(160, 107);
  ASSERT_FALSE(jpeg.empty());
  std::thread step([&] { controls.SetPicture(controls::kCaptchaPicture, jpeg); });
  step.join();
  auto* box = Find<QLabel>(window, controls::kCaptchaPicture);
  ASSERT_TRUE(WaitUntil([&] { return !box->pixmap().isNull(); }));
  const QImage shown = box->pixmap().toImage();
  EXPECT_EQ(shown.size(), QSize(160, 107));
  // The pixels outlive the decoder's buffer: red on the left, black on the right.
  const QColor left = shown.pixelColor(10, 50);
  const QColor right = shown.pixelColor(150, 50);
  // JPEG is lossy, so the limits are loose around the drawn red of 200 and green of 30, and both
  // samples lie far from the edge at x = 80.
  EXPECT_GT(left.red(), 150);
  EXPECT_LT(left.green(), 80);
  EXPECT_LT(right.red(), 40);
  controls.Close();
}

}  // namespace
}  // namespace tessaly
