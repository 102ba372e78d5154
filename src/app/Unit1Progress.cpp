// SPDX-License-Identifier: GPL-3.0-or-later
// TForm1's account of a batch: "File k of n", the batch's percentage and time left and the
// running row's time left in the status bar and the title, the summary of how the rows ended,
// and the desktop notification.
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include "AppTexts.h"
#include "BatchRules.h"
#include "Dialogs.h"
#include "Notifications.h"
#include "Unit1.h"

namespace {

constexpr int cBatchPanel = 3;

}  // namespace

void TForm1::BatchStarted() {
  BatchCounts = {};
  SetStatusPanelText(cBatchPanel, std::string());
}

void TForm1::ShowBatchView() {
  const std::int64_t now = SteadyNow();
  std::vector<TBatchRow> rows;
  std::vector<TRunningRow> running;
  const std::vector<TRowRecord>& records = FBatch.Rows();
  for (int row = 0; row < RowCount(); ++row) {
    const TRowRecord& record = records[row];
    // A row the probe could not read has no duration.
    rows.push_back({record.Checked, record.Facts.Opened ? record.Facts.Duration : -1});
    if (record.Converting) running.push_back({row, record.Current, record.Total});
  }
  const TBatchView view =
      BatchViewOf(rows, FBatch.StartedRows(), running, FBatch.BatchClock().Elapsed(now));
  // A row's own time left is told while it is the only one converting.
  std::optional<std::int64_t> rowLeft;
  if (running.size() == 1) {
    const TRowRecord& record = records[running.front().Row];
    rowLeft = SettledTimeLeft(record.Clock.Elapsed(now), record.Current, record.Total);
  }
  SetStatusPanelText(0, FileOfText(view));
  SetStatusPanelText(cBatchPanel, BatchPanelText(view, rowLeft));
  setWindowTitle(QString::fromStdString(BatchTitleText(view, ApplicationTitle)));
  if (SeveralAtOnce()) ProgressBar1->setValue(view.Percent);
}

void TForm1::BatchEnded(bool ACompleted) {
  const std::string summary = BatchCountsText(BatchCounts);
  SetStatusPanelText(0, StatusReady);
  SetStatusPanelText(cBatchPanel, summary);
  setWindowTitle(ApplicationTitle);
  if (!ACompleted) return;
  TimerConvertAgain->stop();
  if (!isActiveWindow())
    Notifications().Notify(ApplicationTitle,
                           std::string(MsgAllConversionsCompleted) + "\n" + summary);
  Dialogs().ShowInformation(MsgAllConversionsCompleted);
  ProgressBar1->setValue(0);
  EnableControls();
}
