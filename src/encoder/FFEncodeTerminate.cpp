// SPDX-License-Identifier: GPL-3.0-or-later
// TDoTerminateThread: the ordered deliveries of the encoder component's termination notifications.
#include "FFEncodeTerminate.h"

#include <chrono>
#include <exception>

#include "FFLog.h"
#include "MainThread.h"

namespace {

constexpr auto ServeSlice = std::chrono::milliseconds(10);

// The thread is running a delivery (on the main thread: inside its CallInMainThread).
thread_local bool GInDelivery = false;

void RunDelivery(const std::function<void()>& ADelivery) {
  GInDelivery = true;
  try {
    ADelivery();
  } catch (const std::exception& e) {
    // Nothing leaves the thread: the next deliveries still run.
    GetLogger().Log(nullptr, llError, e.what());
  } catch (...) {
    GetLogger().Log(nullptr, llError, "Unknown exception");
  }
  GInDelivery = false;
}

}  // namespace

TDoTerminateThread::~TDoTerminateThread() {
  Cancel();
}

void TDoTerminateThread::Queue(std::function<void()> ADelivery, bool AInMainThread) {
  {
    std::lock_guard lock(FLock);
    if (FCancelled) return;
    FQueue.push_back({std::move(ADelivery), AInMainThread});
    ++FQueued;
    if (!FThread.joinable()) FThread = std::thread([this] { Execute(); });
  }
  FChanged.notify_all();
}

void TDoTerminateThread::WaitDelivered() {
  if (GInDelivery) return;
  std::unique_lock lock(FLock);
  const long target = FQueued;
  while (FDelivered < target && !FEnded) {
    if (IsMainThread()) {
      lock.unlock();
      WaitForMainThreadCalls(ServeSlice);
      lock.lock();
    } else {
      FChanged.wait_for(lock, ServeSlice);
    }
  }
}

void TDoTerminateThread::Cancel() {
  {
    std::lock_guard lock(FLock);
    FCancelled = true;
  }
  FChanged.notify_all();
  if (!FThread.joinable()) return;
  if (IsMainThread())
    while (!FEnded) WaitForMainThreadCalls(ServeSlice);
  FThread.join();
}

void TDoTerminateThread::Execute() {
  std::unique_lock lock(FLock);
  for (;;) {
    FChanged.wait(lock, [this] { return FCancelled || !FQueue.empty(); });
    if (FCancelled) break;
    TDelivery delivery = std::move(FQueue.front());
    FQueue.pop_front();
    lock.unlock();
    if (delivery.InMainThread) {
      // A cancel that came while the call waited for the main thread drops it too.
      CallInMainThread([&] {
        if (!FCancelled) RunDelivery(delivery.Run);
      });
    } else {
      RunDelivery(delivery.Run);
    }
    lock.lock();
    ++FDelivered;
    FChanged.notify_all();
  }
  FDelivered += static_cast<long>(FQueue.size());
  FQueue.clear();
  FEnded = true;
  FChanged.notify_all();
}
