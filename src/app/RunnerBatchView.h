// SPDX-License-Identifier: GPL-3.0-or-later
// The batch's view (BatchViewOf) of the runner's rows at a moment: what the window shows in its
// status bar and title while a batch converts.
#pragma once

#include <cstdint>
#include <optional>

#include "BatchProgress.h"
#include "BatchRunner.h"

struct TRunnerBatchView {
  TBatchView View;
  // The time left of the row converting, told while it is the only one.
  std::optional<std::int64_t> RowTimeLeft;
};

// The view at ANow (SteadyNow): each row by its probed duration and the share it converted, the
// running rows by their progress and their own settled time left, over the batch's working time.
TRunnerBatchView RunnerBatchViewAt(const TBatchRunner& ABatch, std::int64_t ANow);
