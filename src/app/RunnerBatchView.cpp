// SPDX-License-Identifier: GPL-3.0-or-later
// The batch's view of the runner's rows.
#include "RunnerBatchView.h"

#include <algorithm>

#include "ConversionProgress.h"

TRunnerBatchView RecordsBatchViewAt(const std::vector<TRowRecord>& ARecords,
                                    const std::vector<int>& AStarted,
                                    const TActiveClock& ABatchClock, int AAtOnce, int APreparingRow,
                                    std::int64_t ANow) {
  std::vector<TBatchRow> rows;
  std::vector<TRunningRow> running;
  for (int row = 0; row < static_cast<int>(ARecords.size()); ++row) {
    const TRowRecord& record = ARecords[row];
    const bool done = record.Status == rsDone;
    // A row the probe could not read has no duration, and its conversion fails at once.
    rows.push_back(
        {record.Checked, record.Facts.Opened ? record.Facts.Duration : -1,
         ConvertedShare(done, record.Current, record.Total), !record.Facts.Opened,
         record.Clock.Elapsed(ANow),
         done && record.ProgressAt > 0 ? record.Clock.Elapsed(ANow) - record.ProgressAt : -1,
         !record.Facts.Opened || record.Facts.HasVideo, record.BatchStart, record.BatchEnd});
    if (record.Converting) {
      const std::int64_t elapsed = record.Clock.Elapsed(ANow);
      running.push_back({row, record.Current, record.Total,
                         SettledTimeLeft(elapsed, record.Current, record.Total),
                         elapsed - record.ProgressAt, elapsed});
    } else if (row == APreparingRow) {
      // Its worker prepares it: in work, nothing of it converted yet.
      running.push_back({row, 0, 0, std::nullopt, 0, 0});
    }
  }
  TRunnerBatchView view;
  view.View = BatchViewOf(rows, AStarted, running, ABatchClock.Elapsed(ANow), AAtOnce);
  // The lone row's own time left (at its pace so far) is more than the batch's when it converted
  // beside other rows and goes faster alone now, as the batch's schedule has it: the file is never
  // shown to need more than the batch it belongs to.
  if (running.size() == 1) {
    view.RowTimeLeft = running.front().TimeLeft;
    if (view.RowTimeLeft && view.View.TimeLeft)
      view.RowTimeLeft = std::min(*view.RowTimeLeft, *view.View.TimeLeft);
  }
  return view;
}

TRunnerBatchView RunnerBatchViewAt(const TBatchRunner& ABatch, std::int64_t ANow) {
  TRunnerBatchView view =
      RecordsBatchViewAt(ABatch.Rows(), ABatch.StartedRows(), ABatch.BatchClock(), ABatch.AtOnce(),
                         ABatch.PreparingRow(), ANow);
  view.View.Paused = ABatch.Paused();
  return view;
}
