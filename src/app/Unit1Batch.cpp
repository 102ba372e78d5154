// SPDX-License-Identifier: GPL-3.0-or-later
// TForm1's batch conversion controller: Convert, the next-row timer, Stop, the close query, the
// locking of the window, the requests of the list's rows, and what the batch runner's notices
// show. The runner walks the rows (one at a time, or, when the Additional Options allow it, up to
// N at once, each on a converter of its own and started in list order); the window reads its
// settings for each row and shows how the rows go.
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QSlider>
#include <QSocketNotifier>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <vector>

#include "AVCodecs.h"
#include "BatchRules.h"
#include "Dialogs.h"
#include "FileListModel.h"
#include "PathText.h"
#include "StopSignals.h"
#include "Unit1.h"
#include "options/FFmpegValues.h"

namespace {

std::string TextOf(const QComboBox* ACombo) {
  return ACombo->currentText().toStdString();
}

}  // namespace

void TForm1::ConnectBatchController() {
  connect(ButtonConvert, &QToolButton::clicked, this, &TForm1::ButtonConvertClick);
  connect(Convert1, &QAction::triggered, this, &TForm1::ButtonConvertClick);
  connect(ButtonStopSmall, &QToolButton::clicked, this, &TForm1::ButtonStopSmallClick);
  connect(ButtonStopConvert, &QToolButton::clicked, this, &TForm1::ButtonStopConvertClick);
  connect(TimerConvertAgain, &QTimer::timeout, this, &TForm1::TimerConvertAgainTimer);
  Vextor.SetTriggerEventInMainThread(true);
  // The signal handler only writes into a pipe; the batch is stopped here, on the GUI thread.
  if (StopSignalFile() >= 0) {
    auto* stopSignals = new QSocketNotifier(StopSignalFile(), QSocketNotifier::Read, this);
    connect(stopSignals, &QSocketNotifier::activated, this, [this] {
      DrainStopSignalFile();
      if (StopSignal()) StopForSignal(StopSignal());
    });
  }
}

// ---- Starting, stepping and ending the batch --------------------------------------------------

void TForm1::ButtonConvertClick() {
  if (AddFileInProgress) return;
  FFileList->EditRows([](TRowRecord& ARow) { ARow.FrameNumber.reset(); });
  if (RowCount() == 0) {
    Dialogs().ShowInformation(MsgNoFilesToConvert);
    return;
  }
  const std::string folder = PathText(*EditOutputFolder);
  if (folder.empty()) {
    Dialogs().ShowInformation(MsgNoOutputFolder);
    ButtonBrowseForFolderClick();
    return;
  }
  // stat follows links, so a link to a folder counts as the folder.
  if (!DirectoryExists(TrimText(folder))) {
    Dialogs().ShowInformation(MissingOutputFolderMessage(folder));
    ButtonBrowseForFolderClick();
    return;
  }
  TimerConvertAgain->start();
  DisableControls();
  FBatch.Start(RequestSource(), FilesAtOnce(), true);
  BatchStarted();
  FBatch.Step();
}

void TForm1::TimerConvertAgainTimer() {
  FBatch.Step();
}

// ---- Stop and close ---------------------------------------------------------------------------

void TForm1::ButtonStopSmallClick() {
  ButtonStopConvertClick();
}

void TForm1::ButtonStopConvertClick() {
  if (FBatch.ConversionRunning()) {
    // The conversions wait while the question is open, and no further row starts; its time does
    // not count. A batch the user paused stays paused after "No".
    const bool paused = FBatch.Paused();
    FBatch.Pause();
    TimerConvertAgain->stop();
    if (!Dialogs().AskConfirmation(MsgStopAllConversions)) {
      TimerConvertAgain->start();
      if (!paused) FBatch.Resume();
      return;
    }
  }
  StopBatch();
}

void TForm1::StopBatch() {
  TimerConvertAgain->stop();
  // The stopped rows' notices arrive while this waits and mark them "Abort".
  FBatch.Stop();
  ProgressBar1->setValue(0);
  EnableControls();
}

void TForm1::StopForSignal(int ASignal) {
  StopBatch();
  FormClose();
  FExitRequested = true;
  QCoreApplication::exit(SignalExitStatus(ASignal));
}

bool TForm1::FormCloseQuery() const {
  return !FBatch.ConversionRunning();
}

// ---- Locking the window during a batch --------------------------------------------------------

void TForm1::DisableControls() {
  SetControlsEnabled(false);
}

void TForm1::EnableControls() {
  SetControlsEnabled(true);
}

void TForm1::SetControlsEnabled(bool AEnabled) {
  QWidget* const controls[] = {
      ButtonAddFile,     ButtonClear,        ButtonRemove,      ButtonConvert,
      ComboOutputFormat, ComboVideoSize,     ComboVideoBitrate, ComboVideoFramerate,
      ComboAudioBitrate, ComboAudioChannels, ComboVideoCodec,   ComboSamplingRate,
      ComboAudioCodec,   ComboAspectRatio,   ComboLetterBox,    TrackBar1};
  for (QWidget* control : controls) control->setEnabled(AEnabled);
  ListView1->setContextMenuPolicy(AEnabled ? Qt::CustomContextMenu : Qt::NoContextMenu);
  // The menus' commands that would change the batch (its files, its settings, the program that
  // runs it) wait for its end, and their keys with them; the others (the log, the output folder,
  // the help) work at any time.
  for (QAction* command : {AddFiles1, AddFolder1, Convert1, Exit1, SetAdditionalOptions1})
    command->setEnabled(AEnabled);
}

// ---- The requests of the list's rows ----------------------------------------------------------

TPresetSelections TForm1::CurrentSelections(const TRowRecord& ARow) const {
  TPresetSelections selections;
  selections.ComboText = TextOf(ComboOutputFormat);
  selections.OutputCell = ARow.OutputCode;
  selections.VideoCodec = TextOf(ComboVideoCodec);
  selections.VideoSize = TextOf(ComboVideoSize);
  selections.VideoBitrate = TextOf(ComboVideoBitrate);
  selections.VideoFramerate = TextOf(ComboVideoFramerate);
  selections.VideoFramerateRow = ComboVideoFramerate->currentIndex();
  selections.AudioCodec = TextOf(ComboAudioCodec);
  selections.AudioBitrate = TextOf(ComboAudioBitrate);
  selections.SamplingRate = TextOf(ComboSamplingRate);
  selections.AudioChannels = TextOf(ComboAudioChannels);
  selections.AspectRatioRow = ComboAspectRatio->currentIndex();
  selections.VolumePosition = TrackBar1->value();
  return selections;
}

TRequestSource TForm1::RequestSource() {
  // Read as each row starts: the Additional Options' overwrite choice takes effect at once.
  return {InputOf, [this](const TRowRecord& ARow) {
            // With the folder tree kept, an added folder's file goes below the output folder
            // into the folder it was found in below the added one.
            const bool keepTree = Form4 != nullptr && Form4->KeepFolderTree();
            const TPresetOrder preset{CurrentSelections(ARow), PathText(*EditOutputFolder),
                                      OutputExtension(CurrentOutputFormat),
                                      keepTree ? ARow.SubFolder : TPathFileName()};
            TRowOrder order;
            order.Inputs = {InputOf(ARow)};
            order.Request = preset;
            order.Overwrite = Form4 != nullptr && Form4->Overwrite();
            // What a restored list's earlier session left of the row.
            order.DoneEarlier = ARow.DoneEarlier;
            order.OwnEarlier = ARow.OwnEarlier;
            return order;
          }};
}

int TForm1::FilesAtOnce() const {
  return Form4 != nullptr ? Form4->FilesAtOnce() : 1;
}

// ---- The runner's notices ---------------------------------------------------------------------

void TForm1::RowReached(int) {
  if (!SeveralAtOnce()) ProgressBar1->setValue(0);
}

void TForm1::RowBegins(int ARow) {
  FFileList->RowChanged(ARow);
}

void TForm1::RowPreparing(int) {
  ShowBatchView();
}

void TForm1::RowStarted(int) {
  SaveQueue();
  ShowBatchView();
}

void TForm1::RowProgress(int ARow, const TProgressInfo& AInfo) {
  FFileList->RowChanged(ARow);
  ScrollRowVisible(ARow);
  // With several rows converting, the size panel follows the first of them and the bar shows the
  // batch's share (ShowBatchView).
  const std::vector<int> converting = ConvertingRows(FBatch.RowState());
  if (!SeveralAtOnce() || converting.empty() || converting.front() == ARow)
    SetStatusPanelText(1, FileSizePanelText(AInfo.CurrentSize));
  if (!SeveralAtOnce()) ProgressBar1->setValue(FBatch.Rows()[ARow].Percent);
  if (FBatch.Rows()[ARow].Converting) ShowBatchView();
}

void TForm1::RowEnded(int ARow) {
  FFileList->RowChanged(ARow);
  SaveQueue();
  const TRowRecord& row = FBatch.Rows()[ARow];
  switch (row.Status) {
    case rsDone:
      ++BatchCounts.Done;
      break;
    case rsSkipped:
      // Converted by an earlier session: its output is there as it was written.
      ++BatchCounts.Done;
      AddLogLine(llInfo, ReasonLine(row.Input, "converted before, into " + row.Output));
      break;
    case rsAbort:
      ++BatchCounts.Abort;
      break;
    default:
      ++BatchCounts.Fail;
      AddLogLine(llError, ReasonLine(row.Input, row.Reason().empty() ? RowStatusText(row.Status)
                                                                     : row.Reason()));
      break;
  }
  if (FBatch.Active())
    ShowBatchView();
  else
    // The stopped row's notice may come after Stop ended the batch; the summary takes it in.
    SetStatusPanelText(3, BatchCountsText(BatchCounts));
  // The last row's end leaves the bar empty.
  const std::vector<int> converting = ConvertingRows(FBatch.RowState());
  if (FBatch.NoMoreFilesToConvert() &&
      (!SeveralAtOnce() || converting.empty() || converting == std::vector{ARow}))
    ProgressBar1->setValue(0);
}

void TForm1::LibrariesMissing() {
  // The batch waits, with the window locked, until the user presses Stop.
  TimerConvertAgain->stop();
  Dialogs().ShowInformation(std::string(cLibrariesMissingMessage));
}
