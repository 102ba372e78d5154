// SPDX-License-Identifier: GPL-3.0-or-later
// The main-thread call queue: CallInMainThread, the main thread's identity and its draining.
#include "MainThread.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

namespace {

// Waited marks a call from CallInMainThread, whose thread waits on Done and takes over Error; a
// posted call has no waiter, so its exception leaves the loop that runs it.
struct TPendingCall {
  std::function<void()> Method;
  bool Waited = false;
  bool Done = false;
  std::exception_ptr Error;
};

struct TCallQueue {
  std::mutex Lock;
  std::condition_variable Changed;
  std::deque<std::shared_ptr<TPendingCall>> Calls;
  std::function<void()> Waker;
  std::function<void()> Pump;
};

TCallQueue& Queue() {
  static TCallQueue* q = new TCallQueue;  // lives to the very end: threads may post during exit
  return *q;
}

// 0 means no main thread yet, since kernel thread ids are never 0.
std::atomic<TThreadID> GMainThread{0};

void Enqueue(const std::shared_ptr<TPendingCall>& ACall) {
  std::function<void()> waker;
  {
    std::lock_guard<std::mutex> guard(Queue().Lock);
    Queue().Calls.push_back(ACall);
    waker = Queue().Waker;
  }
  Queue().Changed.notify_all();
  // The waker is copied under the lock and called after the lock is released, so a waker may
  // itself take this non-recursive mutex without deadlocking.
  if (waker) waker();
}

// Takes one call at a time and runs it outside the lock, so calls queued while it runs, even by
// the call itself, run in the same drain. A posted call's exception ends the drain and leaves the
// rest queued.
bool RunPending() {
  bool ran = false;
  for (;;) {
    std::shared_ptr<TPendingCall> call;
    {
      std::lock_guard<std::mutex> guard(Queue().Lock);
      if (Queue().Calls.empty()) return ran;
      call = Queue().Calls.front();
      Queue().Calls.pop_front();
    }
    ran = true;
    try {
      call->Method();
    } catch (...) {
      if (!call->Waited) throw;
      call->Error = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> guard(Queue().Lock);
      // Done is set under the lock the waiters use, so a waiter cannot miss it between its check
      // and its wait. notify_all is used because waiters of different calls share one condition
      // variable.
      call->Done = true;
      // A waiting thread keeps the last reference, so the call's result (an exception it
      // rethrows and reads) ends its life on that thread.
      call.reset();
    }
    Queue().Changed.notify_all();
  }
}

}  // namespace

TThreadID GetCurrentThreadID() {
  return static_cast<TThreadID>(::syscall(SYS_gettid));
}

void SetMainThread() {
  GMainThread = GetCurrentThreadID();
}

TThreadID MainThreadID() {
  TThreadID expected = 0;
  // Replaces only 0, so the first thread that asks becomes the main thread unless SetMainThread
  // chose one.
  GMainThread.compare_exchange_strong(expected, GetCurrentThreadID());
  return GMainThread;
}

bool IsMainThread() {
  return MainThreadID() == GetCurrentThreadID();
}

void CallInMainThread(const std::function<void()>& AMethod) {
  // On the main thread, waiting would block the queue's only runner forever, so the method runs at
  // once.
  if (IsMainThread()) {
    AMethod();
    return;
  }
  auto call = std::make_shared<TPendingCall>();
  call->Method = AMethod;
  call->Waited = true;
  Enqueue(call);
  std::unique_lock<std::mutex> guard(Queue().Lock);
  Queue().Changed.wait(guard, [&] { return call->Done; });
  if (call->Error) std::rethrow_exception(call->Error);
}

void PostToMainThread(std::function<void()> AMethod) {
  auto call = std::make_shared<TPendingCall>();
  call->Method = std::move(AMethod);
  Enqueue(call);
}

bool ProcessMainThreadCalls() {
  return RunPending();
}

bool WaitForMainThreadCalls(std::chrono::milliseconds ATimeout) {
  std::function<void()> pump;
  {
    std::unique_lock<std::mutex> guard(Queue().Lock);
    // Returns early when a call is pending; Changed is also signalled by finished calls, which the
    // predicate ignores.
    Queue().Changed.wait_for(guard, ATimeout, [] { return !Queue().Calls.empty(); });
    // The pump is copied under the lock and run only after the lock is released and the pending
    // calls have run.
    pump = Queue().Pump;
  }
  const bool ran = RunPending();
  if (pump) pump();
  return ran;
}

void SetMainThreadWaker(std::function<void()> AWaker) {
  std::lock_guard<std::mutex> guard(Queue().Lock);
  Queue().Waker = std::move(AWaker);
}

void SetMainThreadEventPump(std::function<void()> APump) {
  std::lock_guard<std::mutex> guard(Queue().Lock);
  Queue().Pump = std::move(APump);
}

TEventPumpPause::TEventPumpPause() {
  std::lock_guard<std::mutex> guard(Queue().Lock);
  // Taking the pump out leaves it null, so waits in the meantime skip it; the destructor puts back
  // the saved one, replacing any pump set while paused.
  FPaused = std::exchange(Queue().Pump, nullptr);
}

TEventPumpPause::~TEventPumpPause() {
  SetMainThreadEventPump(std::move(FPaused));
}
