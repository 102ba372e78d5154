// SPDX-License-Identifier: GPL-3.0-or-later
// The outcome rule of a started row.
#include "RowOutcome.h"

TRowOutcome RowOutcomeOf(const TTerminateInfo& AInfo, bool AStopRequested,
                         const TFailure& ALastError) {
  if (AInfo.Exception) return {rsFail, AInfo.Failure.Message.empty() ? ALastError : AInfo.Failure};
  if (AStopRequested) return {rsAbort, TFailure{fkStopped, 0, "", ""}};
  return {rsDone, std::nullopt};
}
