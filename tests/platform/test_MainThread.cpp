// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the main-thread call queue.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "MainThread.h"

// The worker blocks in CallInMainThread until the main thread runs its call inside
// WaitForMainThreadCalls; the waker is invoked once for the queued call.
TEST(MainThread, CallsFromOtherThreadsRunOnTheMainThreadAndWait) {
  SetMainThread();
  std::atomic<int> wakes{0};
  SetMainThreadWaker([&] { ++wakes; });
  TThreadID ranOn = 0;
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    CallInMainThread([&] { ranOn = GetCurrentThreadID(); });
    returned = true;
  });
  while (!returned) WaitForMainThreadCalls(std::chrono::milliseconds(20));
  worker.join();
  SetMainThreadWaker(nullptr);
  EXPECT_EQ(ranOn, GetCurrentThreadID());
  EXPECT_EQ(wakes, 1);
}

TEST(MainThread, OnTheMainThreadTheCallRunsAtOnce) {
  SetMainThread();
  bool ran = false;
  // On the main thread the call runs at once and nothing is queued, so a later drain finds no work
  // and returns false.
  CallInMainThread([&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_FALSE(ProcessMainThreadCalls());
}

TEST(MainThread, AnExceptionReachesTheWaitingThread) {
  SetMainThread();
  std::string caught;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    try {
      // The exception thrown on the main thread is carried back and rethrown in the waiting
      // worker.
      CallInMainThread([] { throw std::runtime_error("handler failed"); });
    } catch (const std::exception& e) {
      caught = e.what();
    }
    done = true;
  });
  while (!done) WaitForMainThreadCalls(std::chrono::milliseconds(20));
  worker.join();
  EXPECT_EQ(caught, "handler failed");
}

TEST(MainThread, PostedCallsRunInOrderWhenTheQueueIsDrained) {
  SetMainThread();
  std::vector<int> order;
  std::thread([&] {
    PostToMainThread([&] { order.push_back(1); });
    PostToMainThread([&] { order.push_back(2); });
  }).join();
  // Posting does not wait, so the calls stay queued until the main thread drains them, in posting
  // order.
  EXPECT_TRUE(order.empty());
  EXPECT_TRUE(ProcessMainThreadCalls());
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(MainThread, AWaitingMainThreadRunsTheEventPumpAfterTheCalls) {
  SetMainThread();
  std::vector<std::string> order;
  SetMainThreadEventPump([&] { order.push_back("pump"); });
  std::thread([&] { PostToMainThread([&] { order.push_back("call"); }); }).join();
  // A wait returns true when it ran a call, and runs the event pump after the calls.
  EXPECT_TRUE(WaitForMainThreadCalls(std::chrono::milliseconds(1)));
  // Draining the calls alone does not pump.
  std::thread([&] { PostToMainThread([&] { order.push_back("call"); }); }).join();
  EXPECT_TRUE(ProcessMainThreadCalls());
  // A wait that finds no call still pumps.
  EXPECT_FALSE(WaitForMainThreadCalls(std::chrono::milliseconds(1)));
  SetMainThreadEventPump(nullptr);
  // With the pump cleared, the wait adds nothing to the order.
  EXPECT_FALSE(WaitForMainThreadCalls(std::chrono::milliseconds(1)));
  EXPECT_EQ(order, (std::vector<std::string>{"call", "pump", "call", "pump"}));
}

TEST(MainThread, APausedPumpIsNotRunAndComesBackAfter) {
  SetMainThread();
  int pumped = 0;
  SetMainThreadEventPump([&] { ++pumped; });
  {
    // While the pause lives the pump is skipped; the first wait after it ends pumps again.
    TEventPumpPause pause;
    std::thread([] { PostToMainThread([] {}); }).join();
    EXPECT_TRUE(WaitForMainThreadCalls(std::chrono::milliseconds(1)));
    EXPECT_EQ(pumped, 0);
  }
  WaitForMainThreadCalls(std::chrono::milliseconds(1));
  EXPECT_EQ(pumped, 1);
  SetMainThreadEventPump(nullptr);
}
