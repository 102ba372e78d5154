// SPDX-License-Identifier: GPL-3.0-or-later
// What the worker tests share: the fault library preloaded into workers, the faults it is told to
// raise, and a short watchdog.
#pragma once

#include <cstdlib>
#include <string>

// Preloads the fault library into every worker started from now on, with the faults of AFaults
// (see FaultLibrary.c), and shortens the watchdog to AWatchdogMs.
inline void SetWorkerFaults(const std::string& AFaults, int AWatchdogMs = 60000) {
  ::setenv("VORANDEL_WORKER_PRELOAD", VORANDEL_FAULT_LIBRARY, 1);
  ::setenv("VORANDEL_FAULT", AFaults.c_str(), 1);
  ::setenv("VORANDEL_WORKER_WATCHDOG_MS", std::to_string(AWatchdogMs).c_str(), 1);
  // In a sanitizer build the workers' faults end them as they would elsewhere, by their signal.
  for (const char* name : {"TSAN_OPTIONS", "ASAN_OPTIONS"}) {
    const char* options = std::getenv(name);
    const std::string kept = options != nullptr ? std::string(options) + ":" : std::string();
    ::setenv(name, (kept + "handle_segv=0:handle_abort=0").c_str(), 1);
  }
}

inline void ClearWorkerFaults() {
  for (const char* name : {"VORANDEL_WORKER_PRELOAD", "VORANDEL_FAULT",
                           "VORANDEL_WORKER_WATCHDOG_MS", "VORANDEL_FAULT_OUTSIDE",
                           "VORANDEL_FAULT_REPORT", "VORANDEL_FAULT_UNREAD", "VORANDEL_NO_SANDBOX"})
    ::unsetenv(name);
}
