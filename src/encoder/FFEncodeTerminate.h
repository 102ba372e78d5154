// SPDX-License-Identifier: GPL-3.0-or-later
// TDoTerminateThread: the encoder component's thread that hands termination notifications to the
// user, one delivery after the other in the order they were queued.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// A delivery is one call of the user's handler or several in a row (a task's notification and,
// after the last task, the final one): it runs as one call of the main thread, so nothing the
// main thread does (a timer tick, another event) can come between its notifications. Queueing
// never waits, so a job's thread never waits for the main thread to report its end.
class TDoTerminateThread {
 public:
  TDoTerminateThread() = default;
  // Cancel.
  ~TDoTerminateThread();
  TDoTerminateThread(const TDoTerminateThread&) = delete;
  TDoTerminateThread& operator=(const TDoTerminateThread&) = delete;

  // Queues a delivery; it runs after every delivery queued before it, through CallInMainThread
  // when AInMainThread, otherwise on this thread. Dropped once cancelled.
  void Queue(std::function<void()> ADelivery, bool AInMainThread);
  // Returns once every delivery queued so far has run; a main thread serves the main-thread calls
  // meanwhile. Inside a delivery it returns at once, since that delivery waits for its caller.
  void WaitDelivered();
  // Drops the deliveries not yet run and ends the thread; a main thread serves the main-thread
  // calls while it waits for the delivery in progress.
  void Cancel();

 private:
  void Execute();

  struct TDelivery {
    std::function<void()> Run;
    bool InMainThread;
  };
  std::mutex FLock;
  std::condition_variable FChanged;
  std::deque<TDelivery> FQueue;
  long FQueued = 0;     // deliveries ever queued
  long FDelivered = 0;  // deliveries run or dropped
  std::atomic<bool> FCancelled{false};
  std::atomic<bool> FEnded{false};
  std::thread FThread;  // started by the first delivery
};
