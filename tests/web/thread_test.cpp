#include "web/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "tests/support/time_scale.h"

namespace tessaly {
namespace {

using namespace std::chrono_literals;

template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit = 5000ms) {
  const auto deadline = std::chrono::steady_clock::now() + testing::Scaled(limit);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// How many routines this operating-system thread has run; a thread the system
// made anew starts at zero.
thread_local int routinesOnThisThread = 0;

// A routine that runs on a thread an earlier routine ran on is a new thread
// to the system: its own handle, its own stop flag, nothing of the earlier one.
TEST(StartThread, ReusedThreadStartsWithAHandleOfItsOwn) {
  ThreadHandle earlier = StartThread([] { ++routinesOnThisThread; });
  ASSERT_TRUE(earlier);
  // An ended thread goes back to wait for work a moment after its routine
  // ends; until then another thread may be started instead.
  bool reused = false;
  for (int attempt = 0; attempt < 200 && !reused; ++attempt) {
    ASSERT_TRUE(WaitUntil([] { return RunningThreads() == 0; }));
    std::this_thread::sleep_for(1ms);
    std::atomic<bool> release{false};
    std::atomic<bool> started{false};
    std::atomic<bool> stopSeen{false};
    std::atomic<int> earlierRoutines{0};
    ThreadHandle next = StartThread([&] {
      earlierRoutines = routinesOnThisThread++;
      started = true;
      while (!release) std::this_thread::sleep_for(1ms);
      stopSeen = CurrentThreadStopRequested();
    });
    ASSERT_TRUE(next);
    ASSERT_NE(next, earlier);
    ASSERT_TRUE(WaitUntil([&] { return started.load(); }));
    EXPECT_EQ(RunningThreads(), 1);
    // Stopping the earlier routine's handle does not reach the routine that
    // may now run on its thread.
    EXPECT_TRUE(StopThread(earlier));
    release = true;
    ASSERT_TRUE(WaitUntil([] { return RunningThreads() == 0; }));
    EXPECT_FALSE(stopSeen) << "attempt " << attempt;
    reused = earlierRoutines > 0;
    earlier = next;
  }
  EXPECT_TRUE(reused);
}

TEST(StartThread, EveryRoutineStartsAtOnceHoweverManyRun) {
  // Each routine waits until all have started: none may wait for another to end.
  constexpr int kRoutines = 12;
  std::atomic<int> started{0};
  std::atomic<int> sawAll{0};
  for (int i = 0; i < kRoutines; ++i)
    ASSERT_TRUE(StartThread([&] {
      ++started;
      const auto deadline = std::chrono::steady_clock::now() + testing::Scaled(5s);
      while (started < kRoutines && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
      if (started == kRoutines) ++sawAll;
    }));
  ASSERT_TRUE(WaitUntil([] { return RunningThreads() == 0; }, 10000ms));
  EXPECT_EQ(sawAll, kRoutines);
}

TEST(StartThread, WhatTheRoutineHoldsIsReleasedWhenItEnds) {
  // Not when its thread ends: a thread that waits for more work would keep a
  // step's state, and the window access with it, alive. More routines run at
  // once than threads wait, so both new and waiting threads are among them.
  constexpr int kRoutines = 10;
  std::atomic<int> started{0};
  std::atomic<bool> release{false};
  std::vector<std::weak_ptr<int>> watches;
  for (int i = 0; i < kRoutines; ++i) {
    auto held = std::make_shared<int>(i);
    watches.push_back(held);
    ASSERT_TRUE(StartThread([&started, &release, held = std::move(held)] {
      ++started;
      while (!release) std::this_thread::sleep_for(1ms);
    }));
  }
  ASSERT_TRUE(WaitUntil([&] { return started == kRoutines; }));
  release = true;
  ASSERT_TRUE(WaitUntil([] { return RunningThreads() == 0; }));
  for (const auto& watch : watches) EXPECT_TRUE(WaitUntil([&] { return watch.expired(); }));
}

}  // namespace
}  // namespace tessaly
