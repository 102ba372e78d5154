// TForm1's account of a batch: "File k of n", the batch's percentage and time left and the
// running row's time left in the status bar and the title, the summary of how the rows ended,
// the check of every "Done" output, failure reasons in the log, and the desktop notification.
#include <QBrush>
#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QTableWidget>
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
  BatchCounts = {};
  FBatchClock.Start(Now());
  SetStatusPanelText(cBatchPanel, std::string());
}

void TForm1::RowStarted(int ARow, const TOutputExpectation& AExpected) {
  FStartedRows.push_back(ARow);
  FRowExpected = AExpected;
  FRowClock.Start(Now());
  if (FBatchClock.Paused()) FRowClock.Pause(Now());
  ShowBatchView(0, 0);
}

void TForm1::ShowBatchProgress(const TProgressInfo& AInfo) {
  if (FStartedRows.empty() || FStartedRows.back() != ListviewItem) return;
  ShowBatchView(AInfo.CurrentDuration, AInfo.TotalDuration);
}

void TForm1::ShowBatchView(std::int64_t ACurrent, std::int64_t ATotal) {
  const std::int64_t now = Now();
  const TBatchView view =
      BatchViewOf(BatchRows(), FStartedRows, ACurrent, ATotal, FBatchClock.Elapsed(now));
  const std::optional<std::int64_t> rowLeft = TimeLeftOf(FRowClock.Elapsed(now), ACurrent, ATotal);
  SetStatusPanelText(0, FileOfText(view));
  SetStatusPanelText(cBatchPanel, BatchPanelText(view, rowLeft));
  setWindowTitle(QString::fromStdString(BatchTitleText(view, ApplicationTitle)));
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
  if (end == reDone && !AOutput.empty()) {
    const TProbeFacts output = ProbeFactsOf(FFDecoder, AOutput);
    if (const std::optional<std::string> failure = OutputCheckFailure(FRowExpected, output)) {
      // The one case where the window changes a row's final status: a broken output must not
      // read "Done".
      end = reFail;
      reason = *failure;
      SetCellText(ARow, lcStatus, RowEndStatus(reFail));
      SetStatusReason(ARow, reason);
    }
  }
  // A row whose request failed was never started; it is one of the batch's files all the same.
  if (FStartedRows.empty() || FStartedRows.back() != ARow) FStartedRows.push_back(ARow);
  if (FBatchActive) ShowBatchView(1, 1);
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
  for (TActiveClock* clock : {&FBatchClock, &FRowClock}) {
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
