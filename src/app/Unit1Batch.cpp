// SPDX-License-Identifier: GPL-3.0-or-later
// TForm1's batch conversion controller: Convert, the next-row timer, the encoders' progress and
// terminate events, Stop, the close query, the locking of the window, and the request of one
// list row (ConvertListRow). One row converts at a time, or, when the Additional Options allow
// it, up to N rows at once, each on an encoder of its own and started in list order.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QSlider>
#include <QSocketNotifier>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <exception>
#include <vector>

#include "AVCodecs.h"
#include "BatchRules.h"
#include "ConversionProgress.h"
#include "Dialogs.h"
#include "OutputPath.h"
#include "PathText.h"
#include "RowRequest.h"
#include "StopSignals.h"
#include "Unit1.h"
#include "Unit4.h"
#include "options/FFmpegValues.h"

namespace {

std::string TextOf(const QComboBox* ACombo) {
  return ACombo->currentText().toStdString();
}

std::string Trimmed(const std::string& AText) {
  return TrimText(AText);  // bytes: a name need not be UTF-8
}

// The inputs of the checked rows after ARow and of the rows converting: the batch has still to
// read them.
std::vector<TPathFileName> PendingInputs(const TForm1& AForm, int ARow,
                                         const std::vector<int>& AConverting) {
  std::vector<TPathFileName> inputs;
  for (int row = ARow + 1; row < AForm.RowCount(); ++row)
    if (AForm.RowChecked(row)) inputs.push_back(Trimmed(AForm.CellText(row, lcFileName)));
  for (int row : AConverting) inputs.push_back(Trimmed(AForm.CellText(row, lcFileName)));
  return inputs;
}

}  // namespace

void TForm1::ConnectBatchController() {
  connect(ButtonConvert, &QToolButton::clicked, this, &TForm1::ButtonConvertClick);
  connect(Convert1, &QAction::triggered, this, &TForm1::ButtonConvertClick);
  connect(ButtonStopSmall, &QToolButton::clicked, this, &TForm1::ButtonStopSmallClick);
  connect(ButtonStopConvert, &QToolButton::clicked, this, &TForm1::ButtonStopConvertClick);
  connect(TimerConvertAgain, &QTimer::timeout, this, &TForm1::TimerConvertAgainTimer);
  Vextor.SetTriggerEventInMainThread(true);
  Encoders.SetOnProgress(
      [this](TObject* ASender, PProgressInfo AInfo) { VextorProgress(ASender, AInfo); });
  Encoders.SetOnTerminate(
      [this](TObject* ASender, const TTerminateInfo& AInfo) { VextorTerminate(ASender, AInfo); });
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
  for (int row = 0; row < RowCount(); ++row) SetCellText(row, lcFrames, std::string());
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
  if (!DirectoryExists(Trimmed(folder))) {
    Dialogs().ShowInformation(MissingOutputFolderMessage(folder));
    ButtonBrowseForFolderClick();
    return;
  }
  ConversionRunning = true;
  TimerConvertAgain->start();
  StopRequested = false;
  DisableControls();
  Encoders.ClearTasks();
  ListviewItem = -1;
  EncoderRows.clear();
  FAtOnce = FilesAtOnce();
  BatchStarted();
  ConvertNextRows();
}

void TForm1::TimerConvertAgainTimer() {
  // An encoder delivers a row's notification and its final one together, so once it has no row
  // any more it is done with it and free for the next.
  switch (NextBatchStep(RowState(), FAtOnce)) {
    case bsWait:
      return;
    case bsEndBatch:
      TimerConvertAgain->stop();
      Encoders.Stop(true);
      Encoders.ClearTasks();
      BatchEnded(true);
      Dialogs().ShowInformation(MsgAllConversionsCompleted);
      ProgressBar1->setValue(0);
      EnableControls();
      ConversionRunning = false;
      return;
    case bsNextRow:
      ConvertNextRows();
      return;
  }
}

void TForm1::ConvertNextRows() {
  // One row, as one at a time always did; with several at once the rows after it too while an
  // encoder is free, so that short files do not wait a tick each. A row that leaves the timer off
  // (the libraries are missing) ends the round.
  do {
    ConversionRunning = true;
    ConvertListRow();
  } while (SeveralAtOnce() && TimerConvertAgain->isActive() &&
           NextBatchStep(RowState(), FAtOnce) == bsNextRow);
}

// ---- The encoder's events ---------------------------------------------------------------------

void TForm1::VextorProgress(TObject* ASender, PProgressInfo AInfo) {
  const TBatchRowState state = RowState();
  const int row = RowOfProgressNotice(state, Encoders.IndexOf(ASender));
  ScrollRowVisible(row);
  // 0 % while the expected duration is unknown.
  const int percent = PercentDone(AInfo->CurrentDuration, AInfo->TotalDuration).value_or(0);
  SetCellText(row, lcStatus, ProgressStatusText(percent));
  // With several rows converting, the size panel follows the first of them and the bar shows the
  // batch's share (ShowBatchProgress).
  const std::vector<int> converting = ConvertingRows(state);
  if (!SeveralAtOnce() || converting.empty() || converting.front() == row)
    SetStatusPanelText(1, FileSizePanelText(AInfo->CurrentSize));
  SetCellText(row, lcFrames, FramesCellText(AInfo->FrameNumber));
  if (!SeveralAtOnce()) ProgressBar1->setValue(percent);
  ShowBatchProgress(row, *AInfo);
}

void TForm1::VextorTerminate(TObject* ASender, const TTerminateInfo& AInfo) {
  TBatchRowState state = RowState();
  const int encoder = Encoders.IndexOf(ASender);
  const int row = RowOfTerminateNotice(state, encoder, AInfo.TaskIndex);
  SetRowState(state);
  if (row >= 0) {
    TFFEncoder& sender = Encoders.At(encoder);
    const TRowEnd end = RowEndOf(AInfo.Exception, StopRequested);
    SetCellText(row, lcStatus, RowEndStatus(end));
    if (end == reFail)
      SetStatusReason(row,
                      AInfo.ExceptionMsg().empty() ? sender.LastErrMsg() : AInfo.ExceptionMsg());
    // The file the row's output was put in place as (the next free "-N" name when the name was
    // taken meanwhile) is the one to check.
    RowEnded(row, end, StatusReason(row), sender.Task(AInfo.TaskIndex).OutputFileName(0));
  }
  if (NoMoreFilesToConvert && AInfo.TaskIndex < 0 && (!SeveralAtOnce() || EncoderRows.empty()))
    ProgressBar1->setValue(0);
}

// ---- Stop and close ---------------------------------------------------------------------------

void TForm1::ButtonStopSmallClick() {
  ButtonStopConvertClick();
}

void TForm1::ButtonStopConvertClick() {
  if (ConversionRunning) {
    // The conversions wait while the question is open, and no further row starts.
    Encoders.Pause();
    TimerConvertAgain->stop();
    BatchPaused(true);
    const bool stop = Dialogs().AskConfirmation(MsgStopAllConversions);
    BatchPaused(false);
    if (!stop) {
      TimerConvertAgain->start();
      Encoders.Resume();
      return;
    }
    StopRequested = true;
  }
  StopBatch();
}

void TForm1::StopBatch() {
  NoMoreFilesToConvert = true;
  TimerConvertAgain->stop();
  // The stopped rows' terminate notifications arrive while this waits and mark them "Abort".
  Encoders.Stop(true);
  ProgressBar1->setValue(0);
  EnableControls();
  ConversionRunning = false;
  BatchEnded(false);
}

void TForm1::StopForSignal(int ASignal) {
  if (ConversionRunning) StopRequested = true;
  StopBatch();
  FormClose();
  FExitRequested = true;
  QCoreApplication::exit(SignalExitStatus(ASignal));
}

bool TForm1::FormCloseQuery() const {
  return !ConversionRunning;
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
  // The menu bar keeps its entries' look; a disabled menu cannot be used.
  for (QMenu* menu : {File1, Options1, Help1}) menu->setEnabled(AEnabled);
}

// ---- The Status cell's reason -----------------------------------------------------------------

void TForm1::SetStatusReason(int ARow, const std::string& AReason) {
  if (QTableWidgetItem* item = ListView1->item(ARow, lcStatus))
    item->setToolTip(QString::fromStdString(AReason));
  ShowRowStandsOut(ARow, AReason);
}

std::string TForm1::StatusReason(int ARow) const {
  const QTableWidgetItem* item = ListView1->item(ARow, lcStatus);
  return item ? item->toolTip().toStdString() : std::string();
}

// ---- The request of one list row --------------------------------------------------------------

TPresetSelections TForm1::CurrentSelections(int ARow) const {
  TPresetSelections selections;
  selections.ComboText = TextOf(ComboOutputFormat);
  selections.OutputCell = CellText(ARow, lcOutput);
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

TBatchRowState TForm1::RowState() const {
  return {ListviewItem, ThisIsTheLastItem, NoMoreFilesToConvert, ConversionRunning, EncoderRows};
}

void TForm1::SetRowState(const TBatchRowState& AState) {
  ListviewItem = AState.ListviewItem;
  ThisIsTheLastItem = AState.ThisIsTheLastItem;
  NoMoreFilesToConvert = AState.NoMoreFilesToConvert;
  ConversionRunning = AState.ConversionRunning;
  EncoderRows = AState.EncoderRows;
}

int TForm1::FilesAtOnce() const {
  return Form4 != nullptr ? Form4->SpinFilesAtOnce->value() : 1;
}

void TForm1::ContinueWithNextRow() {
  if (!SeveralAtOnce()) ProgressBar1->setValue(0);
  TBatchRowState state = RowState();
  RowHandedBack(state);
  SetRowState(state);
  TimerConvertAgain->start();
}

void TForm1::FailRow(int ARow, const TFailure& AFailure) {
  SetCellText(ARow, lcStatus, RowStatusText(FailedStatus(AFailure)));
  SetStatusReason(ARow, AFailure.Message);
  RowEnded(ARow, reFail, AFailure.Message);
  ContinueWithNextRow();
}

void TForm1::ConvertListRow() {
  if (!SeveralAtOnce()) ProgressBar1->setValue(0);
  const std::string extension = OutputExtension(CurrentOutputFormat);
  TimerConvertAgain->stop();
  TBatchRowState state = RowState();
  const int row = AdvanceRow(state, RowCount());
  SetRowState(state);
  if (!RowChecked(row)) {
    ContinueWithNextRow();
    return;
  }
  SetStatusReason(row, std::string());

  const TPathFileName input = Trimmed(CellText(row, lcFileName));
  const bool overwrite = Form4 != nullptr && Form4->CheckBoxOverWrite->isChecked();
  // Without overwrite the engine takes the free "-N" name when it puts the file in place.
  const TPathFileName output = OutputPathOf(PathText(*EditOutputFolder), input, extension, true);

  // The timer moves to a row only while an encoder is free.
  const int encoderNumber = FreeEncoder(state, FAtOnce);
  TFFEncoder& encoder = Encoders.At(encoderNumber);
  encoder.ClearTasks();
  TInputOptions inputOptions;
  inputOptions.FileName = input;
  const int task = encoder.AddTask(input, &inputOptions);
  if (task < 0) {
    FailRow(row, encoder.LastError());
    return;
  }
  if (!FFDecoder.AVLibLoaded() && !FFDecoder.LoadAVLib(ProgramFolder())) {
    // The batch waits, with the window locked, until the user presses Stop.
    Dialogs().ShowInformation(std::string(cLibrariesMissingMessage));
    return;
  }
  const TProbeFacts inputFacts = ProbeFactsOf(FFDecoder, input);
  TRowRequest request =
      BuildRowRequest(CurrentSelections(row), inputFacts,
                      {overwrite, PendingInputs(*this, row, ConvertingRows(state))});
  if (request.Failure) {
    // The unused task goes now, so that no later Stop reports it as this row's end.
    encoder.RemoveTask(task);
    FailRow(row, *request.Failure);
    return;
  }
  if (!encoder.SetOutputFile(task, output, &request.Options)) {
    const TFailure failure = encoder.LastError();
    encoder.RemoveTask(task);
    FailRow(row, failure);
    return;
  }
  state = RowState();
  RowStarting(state, encoderNumber);
  SetRowState(state);
  TimerConvertAgain->start();
  RowStarted(row, ExpectationOf(request.Options, inputFacts));
  try {
    encoder.Start(1);
  } catch (const std::exception& e) {
    encoder.Stop(true);
    SetStatusReason(row, e.what());
    ContinueWithNextRow();
  }
}
