// TForm1's batch conversion controller: Convert, the next-row timer, the encoder's progress and
// terminate events, Stop, the close query, the locking of the window, and the request of one
// list row (ConvertListRow).
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QSlider>
#include <QSocketNotifier>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <exception>
#include <vector>

#include "AVCodecs.h"
#include "BatchRules.h"
#include "Dialogs.h"
#include "OutputPath.h"
#include "RowRequest.h"
#include "StopSignals.h"
#include "Unit1.h"
#include "Unit4.h"

namespace {

std::string TextOf(const QComboBox* ACombo) {
  return ACombo->currentText().toStdString();
}

std::string Trimmed(const std::string& AText) {
  return QString::fromStdString(AText).trimmed().toStdString();
}

// The inputs of the checked rows after ARow: the batch has still to read them.
std::vector<TPathFileName> PendingInputs(const TForm1& AForm, int ARow) {
  std::vector<TPathFileName> inputs;
  for (int row = ARow + 1; row < AForm.RowCount(); ++row)
    if (AForm.RowChecked(row)) inputs.push_back(Trimmed(AForm.CellText(row, lcFileName)));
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
  Vextor.SetOnProgress(
      [this](TObject* ASender, PProgressInfo AInfo) { VextorProgress(ASender, AInfo); });
  Vextor.SetOnTerminate(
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
  const std::string folder = EditOutputFolder->text().toStdString();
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
  Vextor.ClearTasks();
  ListviewItem = -1;
  BatchStarted();
  ConvertListRow();
}

void TForm1::TimerConvertAgainTimer() {
  // The encoder delivers a row's notification and its final one together, so once
  // ConversionRunning is false the encoder is done with the row.
  if (ConversionRunning) return;
  if (NoMoreFilesToConvert) {
    TimerConvertAgain->stop();
    Vextor.Stop(true);
    Vextor.ClearTasks();
    BatchEnded(true);
    Dialogs().ShowInformation(MsgAllConversionsCompleted);
    ProgressBar1->setValue(0);
    EnableControls();
    ConversionRunning = false;
    return;
  }
  ConversionRunning = true;
  ConvertListRow();
}

// ---- The encoder's events ---------------------------------------------------------------------

void TForm1::VextorProgress(TObject*, PProgressInfo AInfo) {
  ScrollRowVisible(ListviewItem);
  const int percent = ProgressPercent(AInfo->CurrentDuration, AInfo->TotalDuration);
  SetCellText(ListviewItem, lcStatus, ProgressStatusText(percent));
  SetStatusPanelText(1, FileSizePanelText(AInfo->CurrentSize));
  SetCellText(ListviewItem, lcFrames, FramesCellText(AInfo->FrameNumber));
  ProgressBar1->setValue(percent);
  ShowBatchProgress(*AInfo);
}

void TForm1::VextorTerminate(TObject*, const TTerminateInfo& AInfo) {
  TBatchRowState state = RowState();
  const int row = RowOfTerminateNotice(state, AInfo.TaskIndex);
  SetRowState(state);
  if (row >= 0) {
    const TRowEnd end = RowEndOf(AInfo.Exception, StopRequested);
    SetCellText(row, lcStatus, RowEndStatus(end));
    if (end == reFail)
      SetStatusReason(row, AInfo.ExceptionMsg.empty() ? Vextor.LastErrMsg() : AInfo.ExceptionMsg);
    // The file the row's output was put in place as (the next free "-N" name when the name was
    // taken meanwhile) is the one to check.
    RowEnded(row, end, StatusReason(row), Vextor.Task(AInfo.TaskIndex).OutputFileName(0));
  }
  if (NoMoreFilesToConvert && AInfo.TaskIndex < 0) ProgressBar1->setValue(0);
}

// ---- Stop and close ---------------------------------------------------------------------------

void TForm1::ButtonStopSmallClick() {
  ButtonStopConvertClick();
}

void TForm1::ButtonStopConvertClick() {
  if (ConversionRunning) {
    // The conversion waits while the question is open.
    Vextor.Pause();
    BatchPaused(true);
    const bool stop = Dialogs().AskConfirmation(MsgStopAllConversions);
    BatchPaused(false);
    if (!stop) {
      Vextor.Resume();
      return;
    }
    StopRequested = true;
  }
  StopBatch();
}

void TForm1::StopBatch() {
  NoMoreFilesToConvert = true;
  TimerConvertAgain->stop();
  // The stopped row's terminate notification arrives while this waits and marks it "Abort".
  Vextor.Stop(true);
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
  return {ListviewItem, ThisIsTheLastItem, NoMoreFilesToConvert, ConversionRunning, EncoderRow};
}

void TForm1::SetRowState(const TBatchRowState& AState) {
  ListviewItem = AState.ListviewItem;
  ThisIsTheLastItem = AState.ThisIsTheLastItem;
  NoMoreFilesToConvert = AState.NoMoreFilesToConvert;
  ConversionRunning = AState.ConversionRunning;
  EncoderRow = AState.EncoderRow;
}

void TForm1::ContinueWithNextRow() {
  ProgressBar1->setValue(0);
  TBatchRowState state = RowState();
  RowHandedBack(state);
  SetRowState(state);
  TimerConvertAgain->start();
}

void TForm1::FailRow(int ARow, TRowFailure AFailure, const std::string& AReason) {
  SetCellText(ARow, lcStatus, std::string(RowFailureStatus(AFailure)));
  SetStatusReason(ARow, AReason);
  RowEnded(ARow, reFail, AReason);
  ContinueWithNextRow();
}

void TForm1::ConvertListRow() {
  ProgressBar1->setValue(0);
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
  const TPathFileName output =
      OutputPathOf(EditOutputFolder->text().toStdString(), input, extension, true);

  Vextor.ClearTasks();
  TInputOptions inputOptions;
  inputOptions.FileName = input;
  const int task = Vextor.AddTask(input, &inputOptions);
  if (task < 0) {
    FailRow(row, rfAddTask, Vextor.LastErrMsg());
    return;
  }
  if (!FFDecoder.AVLibLoaded() && !FFDecoder.LoadAVLib(ProgramFolder())) {
    // The batch waits, with the window locked, until the user presses Stop.
    Dialogs().ShowInformation(std::string(cLibrariesMissingMessage));
    return;
  }
  const TProbeFacts inputFacts = ProbeFactsOf(FFDecoder, input);
  TRowRequest request =
      BuildRowRequest(CurrentSelections(row), inputFacts, {overwrite, PendingInputs(*this, row)});
  if (request.Failure) {
    // The unused task goes now, so that no later Stop reports it as this row's end.
    Vextor.RemoveTask(task);
    FailRow(row, *request.Failure, request.FailureReason);
    return;
  }
  if (!Vextor.SetOutputFile(task, output, &request.Options)) {
    const std::string reason = Vextor.LastErrMsg();
    Vextor.RemoveTask(task);
    FailRow(row, rfSetOutputFile, reason);
    return;
  }
  state = RowState();
  RowStarting(state);
  SetRowState(state);
  TimerConvertAgain->start();
  RowStarted(row, ExpectationOf(request.Options, inputFacts));
  try {
    Vextor.Start(1);
  } catch (const std::exception& e) {
    Vextor.Stop(true);
    SetStatusReason(row, e.what());
    ContinueWithNextRow();
  }
}
