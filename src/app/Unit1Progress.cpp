// SPDX-License-Identifier: GPL-3.0-or-later
// TForm1's account of a batch: "File k of n", the batch's percentage and time left and the
// running row's time left in the status bar and the title, the summary of how the rows ended,
// the check of every "Done" output, failure reasons in the log, and the desktop notification.
#include <QBrush>
#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QTableWidget>
#include <algorithm>
#include <chrono>

#include "AppTexts.h"
#include "Glyphs.h"
#include "Notifications.h"
#include "Unit1.h"

namespace {

// Microseconds of a steady clock: the clocks of the batch and of its rows read it.
std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

constexpr int cBatchPanel = 3;
const QColor cFailedStatusColour(190, 30, 30);

}  // namespace

void TForm1::BatchStarted() {
  FBatchActive = true;
  FStartedRows.clear();
  FRowRuns.clear();
  BatchCounts = {};
  FBatchClock.Start(Now());
  SetStatusPanelText(cBatchPanel, std::string());
}

void TForm1::RowStarted(int ARow, const TOutputExpectation& AExpected) {
  FStartedRows.push_back(ARow);
  TRowRun& run = FRowRuns[ARow] = TRowRun();
  run.Expected = AExpected;
  run.Clock.Start(Now());
  if (FBatchClock.Paused()) run.Clock.Pause(Now());
  ShowBatchView();
}

void TForm1::ShowBatchProgress(int ARow, const TProgressInfo& AInfo) {
  const auto found = FRowRuns.find(ARow);
  if (found == FRowRuns.end()) return;
  found->second.Current = AInfo.CurrentDuration;
  found->second.Total = AInfo.TotalDuration;
  ShowBatchView();
}

void TForm1::ShowBatchView() {
  const std::int64_t now = Now();
  std::vector<TRunningRow> running;
  for (const auto& [row, run] : FRowRuns) running.push_back({row, run.Current, run.Total});
  const TBatchView view = BatchViewOf(BatchRows(), FStartedRows, running, FBatchClock.Elapsed(now));
  // A row's own time left is told while it is the only one converting.
  std::optional<std::int64_t> rowLeft;
  if (FRowRuns.size() == 1) {
    const TRowRun& run = FRowRuns.begin()->second;
    rowLeft = SettledTimeLeft(run.Clock.Elapsed(now), run.Current, run.Total);
  }
  SetStatusPanelText(0, FileOfText(view));
  SetStatusPanelText(cBatchPanel, BatchPanelText(view, rowLeft));
  setWindowTitle(QString::fromStdString(BatchTitleText(view, ApplicationTitle)));
  if (SeveralAtOnce()) ProgressBar1->setValue(view.Percent);
}

std::vector<TBatchRow> TForm1::BatchRows() const {
  std::vector<TBatchRow> rows;
  for (int row = 0; row < RowCount(); ++row) rows.push_back({RowChecked(row), RowDuration(row)});
  return rows;
}

void TForm1::RowEnded(int ARow, TRowEnd AEnd, const std::string& AReason,
                      const TPathFileName& AOutput) {
  TRowEnd end = AEnd;
  std::string reason = AReason;
  const auto found = FRowRuns.find(ARow);
  if (end == reDone && !AOutput.empty()) {
    const TOutputExpectation expected =
        found != FRowRuns.end() ? found->second.Expected : TOutputExpectation();
    const TProbeFacts output = ProbeFactsOf(FFDecoder, AOutput);
    if (const std::optional<std::string> failure = OutputCheckFailure(expected, output)) {
      // The one case where the window changes a row's final status: a broken output must not
      // read "Done".
      end = reFail;
      reason = *failure;
      SetCellText(ARow, lcStatus, RowEndStatus(reFail));
      SetStatusReason(ARow, reason);
    }
  }
  if (found != FRowRuns.end()) FRowRuns.erase(found);
  // A row whose request failed was never started; it is one of the batch's files all the same.
  if (std::find(FStartedRows.begin(), FStartedRows.end(), ARow) == FStartedRows.end())
    FStartedRows.push_back(ARow);
  if (FBatchActive) ShowBatchView();
  switch (end) {
    case reDone:
      ++BatchCounts.Done;
      break;
    case reFail:
      ++BatchCounts.Fail;
      AddLogLine(llError, CellText(ARow, lcFileName) + ": " +
                              (reason.empty() ? std::string(RowEndStatus(reFail)) : reason));
      break;
    case reAbort:
      ++BatchCounts.Abort;
      break;
  }
  // The stopped row's notice may come after Stop ended the batch; the summary takes it in.
  if (!FBatchActive) SetStatusPanelText(cBatchPanel, BatchCountsText(BatchCounts));
}

void TForm1::BatchPaused(bool APaused) {
  const std::int64_t now = Now();
  std::vector<TActiveClock*> clocks{&FBatchClock};
  for (auto& [row, run] : FRowRuns) clocks.push_back(&run.Clock);
  for (TActiveClock* clock : clocks) {
    if (APaused)
      clock->Pause(now);
    else
      clock->Resume(now);
  }
}

void TForm1::BatchEnded(bool ACompleted) {
  // A Stop pressed outside a batch ends nothing.
  if (!FBatchActive) return;
  FBatchActive = false;
  const std::string summary = BatchCountsText(BatchCounts);
  SetStatusPanelText(0, StatusReady);
  SetStatusPanelText(cBatchPanel, summary);
  setWindowTitle(ApplicationTitle);
  FStartedRows.clear();
  FRowRuns.clear();
  if (ACompleted && !isActiveWindow())
    Notifications().Notify(ApplicationTitle,
                           std::string(MsgAllConversionsCompleted) + "\n" + summary);
}

// ---- The add flow's part ------------------------------------------------------------------------

void TForm1::SetRowDuration(int ARow, std::int64_t ADuration) {
  if (QTableWidgetItem* item = ListView1->item(ARow, lcDuration))
    item->setData(Qt::UserRole, static_cast<qint64>(ADuration));
}

std::int64_t TForm1::RowDuration(int ARow) const {
  const QTableWidgetItem* item = ListView1->item(ARow, lcDuration);
  const QVariant duration = item ? item->data(Qt::UserRole) : QVariant();
  return duration.isValid() ? duration.toLongLong() : -1;
}

void TForm1::ShowRowStandsOut(int ARow, const std::string& AReason) {
  QTableWidgetItem* name = ListView1->item(ARow, lcFileName);
  QTableWidgetItem* status = ListView1->item(ARow, lcStatus);
  if (name == nullptr || status == nullptr) return;
  const bool failed = !AReason.empty();
  // The sign goes before the name, where it takes none of the narrow Status column's room.
  name->setIcon(failed ? MakeGlyph(glWarning) : QIcon());
  name->setToolTip(QString::fromStdString(AReason));
  status->setForeground(failed ? QBrush(cFailedStatusColour) : QBrush());
}

void TForm1::RowProbeFailed(int ARow, const std::string& AReason) {
  SetStatusReason(ARow, AReason);
  AddLogLine(llError, CellText(ARow, lcFileName) + ": " + AReason);
}
