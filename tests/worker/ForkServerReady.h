// SPDX-License-Identifier: GPL-3.0-or-later
// What the fork server's tests share: waiting for the server to be ready.
#pragma once

#include <chrono>
#include <thread>

#include "WorkerZygote.h"

// Waits up to a minute for a fork server to have loaded its libraries; false when it does not run.
inline bool ForkServerReady(TWorkerZygote& AZygote) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!AZygote.Ready() && AZygote.Pid() > 0 && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return AZygote.Ready();
}
