// SPDX-License-Identifier: GPL-3.0-or-later
// The progress rules the window and vorandel-cli share: percentage and time left.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "ConversionProgress.h"

namespace {

constexpr std::int64_t S = 1000000;  // one second in microseconds
constexpr std::int64_t cMax = std::numeric_limits<std::int64_t>::max();
constexpr std::optional<std::int64_t> cUnknown = std::nullopt;

TEST(ConversionProgress, PercentDone) {
  const struct {
    std::int64_t Current, Total;
    std::optional<int> Percent;
  } cases[] = {
      {0, 10 * S, 0},        {-5, 10 * S, 0},          {-10, 100, 0},
      {50, 100, 50},         {S, 3 * S, 33},  // whole percent, rounded down
      {999, 1000, 99},       {10 * S - 1, 10 * S, 99}, {10 * S, 10 * S, 100},
      {11 * S, 10 * S, 100},                        // the output ran past the expected duration
      {300, 100, 100},       {cMax - 1, cMax, 99},  // no overflow
      {cMax / 2, cMax, 49},  {S, 0, std::nullopt},  // no expected duration
      {S, -1, std::nullopt}, {10, -5, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Current) + " of " + std::to_string(c.Total));
    EXPECT_EQ(PercentDone(c.Current, c.Total), c.Percent);
  }
}

TEST(ConversionProgress, TimeLeftGoesOnAtThePaceSoFar) {
  const struct {
    std::int64_t Elapsed, Done, Total;
    std::optional<std::int64_t> Left;
  } cases[] = {
      {2 * S, 10 * S, 40 * S, 6 * S},  // 2 s for 10 s: 30 s more take 6 s
      {10 * S, 5 * S, 10 * S, 10 * S},
      {S, 3 * S, 4 * S, 333333},  // rounded down to the microsecond
      {3 * S, 2 * S, 3 * S, 1500000},
      {10 * S, 10 * S, 10 * S, 0},
      {10 * S, 12 * S, 10 * S, 0},  // past the expected duration
      {S, 0, 10 * S, cUnknown},     // nothing done yet
      {S, -S, 10 * S, cUnknown},
      {0, S, 10 * S, cUnknown},  // no time gone by
      {-S, S, 10 * S, cUnknown},
      {S, S, 0, cUnknown},  // no expected duration
      {S, S, -1, cUnknown},
      {3600 * S, 50 * 3600 * S, 100 * 3600 * S, 3600 * S},  // long files do not overflow
      // An hour for one microsecond of the longest duration: beyond 64 bits, it saturates.
      {3600 * S, 1, cMax, cMax},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Elapsed) + " for " + std::to_string(c.Done) + " of " +
                 std::to_string(c.Total));
    EXPECT_EQ(TimeLeft(c.Elapsed, c.Done, c.Total), c.Left);
  }
}

}  // namespace
