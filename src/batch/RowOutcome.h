// SPDX-License-Identifier: GPL-3.0-or-later
// How a started row ended, from its task's terminate notice: the one outcome rule of the window
// and both forms of the command line.
#pragma once

#include <optional>

#include "FFEncodeRecords.h"
#include "Failure.h"
#include "RowStatus.h"

struct TRowOutcome {
  TRowStatus Status = rsDone;
  std::optional<TFailure> Failure;  // "Fail": why; "Abort": that it was stopped
  friend bool operator==(const TRowOutcome&, const TRowOutcome&) = default;
};

// "Fail" when the task failed, with its failure (a failure without a message of its own takes
// ALastError, the converter's last one); otherwise "Abort" when the batch was stopped; otherwise
// "Done".
TRowOutcome RowOutcomeOf(const TTerminateInfo& AInfo, bool AStopRequested,
                         const TFailure& ALastError);
