// SPDX-License-Identifier: GPL-3.0-or-later
// The batch's view (BatchViewOf) of the runner's rows at a moment: what the window shows in its
// status bar and title while a batch converts.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "BatchProgress.h"
#include "BatchRunner.h"

struct TRunnerBatchView {
  TBatchView View;
  // The time left of the row converting, told while it is the only one: never more than the
  // batch's.
  std::optional<std::int64_t> RowTimeLeft;
};

// The view at ANow (SteadyNow) of the row records ARecords, of which the batch started AStarted
// in order, converting AAtOnce rows at once, with its working time on ABatchClock: each row by
// its probed duration (none and failing at once when the probe could not open it), the share it
// converted and when it converted in the batch's working time, a row done by the time from its
// last progress to its end, the running rows by
// their progress, their own settled time left and the time since their progress moved, and the row
// APreparingRow (-1: none), whose worker prepares it, as in work with nothing converted.
TRunnerBatchView RecordsBatchViewAt(const std::vector<TRowRecord>& ARecords,
                                    const std::vector<int>& AStarted,
                                    const TActiveClock& ABatchClock, int AAtOnce, int APreparingRow,
                                    std::int64_t ANow);
// The view of the runner's rows at ANow, paused while the runner is.
TRunnerBatchView RunnerBatchViewAt(const TBatchRunner& ABatch, std::int64_t ANow);
