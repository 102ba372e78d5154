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
#include "RunnerBatchView.h"
#include "Unit1.h"

namespace {

constexpr int cBatchPanel = 3;

}  // namespace

void TForm1::BatchStarted() {
  BatchCounts = {};
  SetStatusPanelText(cBatchPanel, std::string());
  ShowPauseState();
}

void TForm1::ShowBatchView() {
  const TRunnerBatchView shown = RunnerBatchViewAt(FBatch, SteadyNow());
  const TBatchView& view = shown.View;
  SetStatusPanelText(0, FileOfText(view));
  SetStatusPanelText(cBatchPanel, BatchPanelText(view, shown.RowTimeLeft));
  setWindowTitle(QString::fromStdString(BatchTitleText(view, ApplicationTitle)));
  if (SeveralAtOnce()) ProgressBar1->setValue(view.Percent);
}

void TForm1::BatchEnded(bool ACompleted) {
  const std::string summary = BatchCountsText(BatchCounts);
  SetStatusPanelText(0, StatusReady);
  SetStatusPanelText(cBatchPanel, summary);
  setWindowTitle(ApplicationTitle);
  ShowPauseState();
  if (!ACompleted) return;
  TimerConvertAgain->stop();
  if (!isActiveWindow())
    Notifications().Notify(ApplicationTitle,
                           std::string(MsgAllConversionsCompleted) + "\n" + summary);
  Dialogs().ShowInformation(MsgAllConversionsCompleted);
  ProgressBar1->setValue(0);
  EnableControls();
}
