// SPDX-License-Identifier: GPL-3.0-or-later
// The main-thread call queue: CallInMainThread, the main thread's identity and its draining.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

using TThreadID = std::uint32_t;

// The kernel id of the calling thread.
TThreadID GetCurrentThreadID();

// Makes the calling thread the main thread. Without a call, the first thread that asks is it.
void SetMainThread();
TThreadID MainThreadID();
bool IsMainThread();

// Runs the method on the main thread and waits until it has returned; on the main thread it is
// called at once. An exception thrown by the method reaches the waiting caller.
void CallInMainThread(const std::function<void()>& AMethod);

// Queues the method for the main thread and returns at once.
void PostToMainThread(std::function<void()> AMethod);

// Main thread: runs every pending call (also those queued meanwhile). True when any ran.
bool ProcessMainThreadCalls();

// Main thread: waits up to ATimeout for a pending call, then runs what is pending, then lets the
// event pump run once. A thread that waits for a worker uses this so that the worker's
// main-thread calls go on and the windows keep drawing.
bool WaitForMainThreadCalls(std::chrono::milliseconds ATimeout);

// Called on the queuing thread after each call is queued; the GUI posts an event that makes its
// event loop call ProcessMainThreadCalls. Without a waker the main thread must poll.
void SetMainThreadWaker(std::function<void()> AWaker);

// Run by WaitForMainThreadCalls on the main thread after the calls: the GUI processes the window
// events that need no answer from the user (painting, the window system's, timers), so that a
// main thread waiting for a worker (a stop, a lock a worker holds) still draws its windows.
// Without a pump the wait serves the calls alone.
void SetMainThreadEventPump(std::function<void()> APump);

// While it lives, waits of the main thread serve the calls alone: a window being torn down holds
// one while its parts end, so that their waits neither paint it nor run its timers over parts
// already gone. The pump set before is set again after.
class TEventPumpPause {
 public:
  TEventPumpPause();
  ~TEventPumpPause();
  TEventPumpPause(const TEventPumpPause&) = delete;
  TEventPumpPause& operator=(const TEventPumpPause&) = delete;

 private:
  std::function<void()> FPaused;
};
