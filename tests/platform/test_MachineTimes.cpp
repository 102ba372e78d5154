// SPDX-License-Identifier: GPL-3.0-or-later
// The machine's CPU times: the kernel's first counter line, busy and idle; the live counters; the
// process's own time.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>

#include "MachineTimes.h"

namespace {

TEST(MachineTimes, TheCounterLineGivesBusyAndIdleSeconds) {
  const struct {
    const char* Line;
    double Ticks;
    bool Known;
    double Busy, Idle;
  } cases[] = {
      // user nice system idle iowait irq softirq steal guest guest_nice: waiting for I/O is idle,
      // the time the host stole is busy, guests are already in user.
      {"cpu  100 20 30 400 50 6 7 8 90 10\n", 100, true, 1.71, 4.5},
      {"cpu 200 0 0 300\n", 100, true, 2.0, 3.0},  // an old kernel's four fields
      {"cpu 1 2 3\n", 100, false, 0, 0},
      {"cpu0 100 20 30 400 50 6 7 8\n", 100, false, 0, 0},  // a single core's line
      {"intr 12 0 3\n", 100, false, 0, 0},
      {"cpu 100 20 30 400 50 6 7 8\n", 0, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    const TMachineTimes times = ParseMachineTimes(c.Line, c.Ticks);
    EXPECT_EQ(times.Known, c.Known);
    EXPECT_NEAR(times.Busy, c.Busy, 1e-9);
    EXPECT_NEAR(times.Idle, c.Idle, 1e-9);
  }
}

TEST(MachineTimes, TheLiveCountersMoveOn) {
  const TMachineTimes before = MachineTimes();
  if (!before.Known) GTEST_SKIP() << "/proc/stat cannot be read here";
  // A tick of the counters comes every few milliseconds on every core.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const TMachineTimes after = MachineTimes();
  EXPECT_TRUE(after.Known);
  EXPECT_GE(after.Busy, before.Busy);
  EXPECT_GE(after.Idle, before.Idle);
  EXPECT_GT(after.Busy + after.Idle, before.Busy + before.Idle);
}

// Spins on this thread until it has spent ASeconds of CPU time.
void Spin(double ASeconds) {
  const auto spent = [] {
    timespec own{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &own);
    return static_cast<double>(own.tv_sec) + static_cast<double>(own.tv_nsec) / 1e9;
  };
  const double start = spent();
  while (spent() - start < ASeconds) {
  }
}

// The process's own time counts the work of all its threads, not the caller's alone.
TEST(MachineTimes, OwnTimeSumsTheProcesssThreads) {
  const TMachineTimes before = MachineTimes();
  std::thread other(Spin, 0.1);
  Spin(0.1);
  other.join();
  const TMachineTimes after = MachineTimes();
  EXPECT_GE(after.Own - before.Own, 0.2);
  EXPECT_LT(after.Own - before.Own, 0.5);
}

}  // namespace
