// SPDX-License-Identifier: GPL-3.0-or-later
// The batch's view of the runner's rows.
#include "RunnerBatchView.h"

#include "ConversionProgress.h"

TRunnerBatchView RunnerBatchViewAt(const TBatchRunner& ABatch, std::int64_t ANow) {
  std::vector<TBatchRow> rows;
  std::vector<TRunningRow> running;
  const std::vector<TRowRecord>& records = ABatch.Rows();
  for (int row = 0; row < ABatch.RowCount(); ++row) {
    const TRowRecord& record = records[row];
    // A row the probe could not read has no duration.
    rows.push_back({record.Checked, record.Facts.Opened ? record.Facts.Duration : -1,
                    ConvertedShare(record.Status == rsDone, record.Current, record.Total)});
    if (record.Converting)
      running.push_back(
          {row, record.Current, record.Total,
           SettledTimeLeft(record.Clock.Elapsed(ANow), record.Current, record.Total)});
    else if (row == ABatch.PreparingRow())
      // Its worker prepares it: in work, nothing of it converted yet.
      running.push_back({row, 0, 0, std::nullopt});
  }
  TRunnerBatchView view;
  view.View = BatchViewOf(rows, ABatch.StartedRows(), running, ABatch.BatchClock().Elapsed(ANow));
  view.View.Paused = ABatch.Paused();
  if (running.size() == 1) view.RowTimeLeft = running.front().TimeLeft;
  return view;
}
