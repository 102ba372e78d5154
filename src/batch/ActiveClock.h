// SPDX-License-Identifier: GPL-3.0-or-later
// A stopwatch of working time: the time a batch or a row spends paused (the stop question open,
// the batch paused) is left out. Times are microseconds of the caller's clock.
#pragma once

#include <cstdint>

// Microseconds of the steady clock: the clocks of a batch and of its rows read it.
std::int64_t SteadyNow();

// A stopwatch that counts only the time it runs: time spent paused is left out.
class TActiveClock {
 public:
  // Starts counting from zero at ANow.
  void Start(std::int64_t ANow);
  void Pause(std::int64_t ANow);
  void Resume(std::int64_t ANow);
  // The time counted up to ANow; 0 before the first Start.
  std::int64_t Elapsed(std::int64_t ANow) const;
  bool Paused() const { return FPaused; }

 private:
  std::int64_t FCounted = 0;       // time run before the last resumption
  std::int64_t FRunningSince = 0;  // when the clock last started or resumed
  bool FStarted = false;
  bool FPaused = false;
};
