// SPDX-License-Identifier: GPL-3.0-or-later
// A stopwatch of working time.
#include "ActiveClock.h"

#include <algorithm>
#include <chrono>

std::int64_t SteadyNow() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void TActiveClock::Start(std::int64_t ANow) {
  // Start always counts from zero again, even on a clock that is paused.
  FCounted = 0;
  FRunningSince = ANow;
  FStarted = true;
  FPaused = false;
}

void TActiveClock::Pause(std::int64_t ANow) {
  if (!FStarted || FPaused) return;
  // Clamping at zero keeps a backward reading from taking off counted time: running since 1000 and
  // paused at 900 adds 0.
  FCounted += std::max<std::int64_t>(ANow - FRunningSince, 0);
  FPaused = true;
}

void TActiveClock::Resume(std::int64_t ANow) {
  if (!FStarted || !FPaused) return;
  // Resume restarts only the running span; FCounted keeps the time run before the pause.
  FRunningSince = ANow;
  FPaused = false;
}

std::int64_t TActiveClock::Elapsed(std::int64_t ANow) const {
  if (!FStarted) return 0;
  if (FPaused) return FCounted;
  return FCounted + std::max<std::int64_t>(ANow - FRunningSince, 0);
}
