// SPDX-License-Identifier: GPL-3.0-or-later
// How far a conversion has come and how long it still takes, from the engine's progress: the
// rules the window and vorandel-cli both show. Times are microseconds.
#pragma once

#include <cstdint>
#include <optional>

// The whole percent of the expected duration the output has reached, rounded down and at most
// 100; none when the expected duration is unknown (0 or less).
std::optional<int> PercentDone(std::int64_t ACurrent, std::int64_t ATotal);

// The time still to go when the rest takes as long per part as the part done so far: AElapsed
// of working time gave ADone of ATotal. 0 once the total is reached; none while nothing is
// known to go by (no total, nothing done, no time elapsed). Saturates instead of overflowing.
std::optional<std::int64_t> TimeLeft(std::int64_t AElapsed, std::int64_t ADone,
                                     std::int64_t ATotal);

// The share of a row's media its conversion got through once it ended: all of it when it is done,
// else ACurrent of ATotal (0 without a total: it failed before anything was converted).
double ConvertedShare(bool ADone, std::int64_t ACurrent, std::int64_t ATotal);
