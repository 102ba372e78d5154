// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the main window as the tests and benchmarks need: its controls and menus, its commands,
// the file list in texts, and the state of its batch. The window keeps these to itself.
#pragma once

#include <QAbstractItemModel>
#include <functional>
#include <map>
#include <string>

#include "FileListModel.h"
#include "RowPictures.h"
#include "Unit1.h"

class TForm1Driver {
 public:
  explicit TForm1Driver(TForm1& AForm)
      : F(AForm),
        ButtonAddFile(AForm.ButtonAddFile),
        ButtonRemove(AForm.ButtonRemove),
        ButtonConvert(AForm.ButtonConvert),
        EditOutputFolder(AForm.EditOutputFolder),
        ButtonBrowseForFolder(AForm.ButtonBrowseForFolder),
        ListView1(AForm.ListView1),
        ComboOutputFormat(AForm.ComboOutputFormat),
        GroupBox1(AForm.GroupBox1),
        ComboVideoCodec(AForm.ComboVideoCodec),
        ComboVideoSize(AForm.ComboVideoSize),
        ComboVideoBitrate(AForm.ComboVideoBitrate),
        ComboVideoFramerate(AForm.ComboVideoFramerate),
        GroupBox2(AForm.GroupBox2),
        ComboAudioCodec(AForm.ComboAudioCodec),
        ComboAudioBitrate(AForm.ComboAudioBitrate),
        ComboSamplingRate(AForm.ComboSamplingRate),
        ComboAudioChannels(AForm.ComboAudioChannels),
        ProgressBar1(AForm.ProgressBar1),
        ButtonStopSmall(AForm.ButtonStopSmall),
        StatusBar1(AForm.StatusBar1),
        ButtonStopConvert(AForm.ButtonStopConvert),
        ButtonClear(AForm.ButtonClear),
        GroupBox3(AForm.GroupBox3),
        ComboLetterBox(AForm.ComboLetterBox),
        ComboAspectRatio(AForm.ComboAspectRatio),
        TrackBar1(AForm.TrackBar1),
        LabelVolume(AForm.LabelVolume),
        File1(AForm.File1),
        AddFiles1(AForm.AddFiles1),
        AddFolder1(AForm.AddFolder1),
        OpenOutputFolder1(AForm.OpenOutputFolder1),
        Convert1(AForm.Convert1),
        Exit1(AForm.Exit1),
        Options1(AForm.Options1),
        SetAdditionalOptions1(AForm.SetAdditionalOptions1),
        ShowLog1(AForm.ShowLog1),
        Help1(AForm.Help1),
        OpenHelpFile1(AForm.OpenHelpFile1),
        VisitOmbrixWebsite1(AForm.VisitOmbrixWebsite1),
        About1(AForm.About1),
        PopupListView1(AForm.PopupListView1),
        CheckAllItems1(AForm.CheckAllItems1),
        UncheckAllItems1(AForm.UncheckAllItems1),
        DeleteSelectedItem1(AForm.DeleteSelectedItem1),
        ClearAllItems1(AForm.ClearAllItems1),
        PauseResume1(AForm.PauseResume1),
        ButtonPause(AForm.ButtonPause),
        TimerConvertAgain(AForm.TimerConvertAgain),
        AboutBox(AForm.AboutBox),
        Form4(AForm.Form4),
        LogWindow(AForm.LogWindow),
        AddFileInProgress(AForm.AddFileInProgress),
        CurrentOutputFormat(AForm.CurrentOutputFormat),
        LastFormatIndex(AForm.LastFormatIndex),
        VolumeLevel(AForm.VolumeLevel),
        BatchCounts(AForm.BatchCounts),
        LogBook(AForm.LogBook),
        Vextor(AForm.Vextor),
        Encoders(AForm.FConverters.Encoders()),
        Converters(AForm.FConverters),
        ProbeWorker(AForm.FProbeWorker),
        Batch(AForm.FBatch) {}

  // Commands.
  void ButtonAddFileClick() { F.ButtonAddFileClick(); }
  void AddStartupFiles(const std::vector<TPathFileName>& AFiles) { F.AddStartupFiles(AFiles); }
  void DeleteSelectedItem1Click() { F.DeleteSelectedItem1Click(); }
  void ClearAllItems1Click() { F.ClearAllItems1Click(); }
  void CheckAllItems1Click() { F.CheckAllItems1Click(); }
  void UncheckAllItems1Click() { F.UncheckAllItems1Click(); }
  void ButtonBrowseForFolderClick() { F.ButtonBrowseForFolderClick(); }
  void ButtonConvertClick() { F.ButtonConvertClick(); }
  void TimerConvertAgainTimer() { F.TimerConvertAgainTimer(); }
  void ShowLog1Click() { F.ShowLog1Click(); }
  void PauseResume1Click() { F.PauseResume1Click(); }
  // Whether the picture of the row's file is made.
  bool RowPicturesReady(int ARow) const {
    return F.FRowPictures->Ready(F.InputOf(F.FBatch.Rows()[ARow]));
  }
  bool DropFiles(const std::vector<TPathFileName>& APaths) { return F.DropFiles(APaths); }
  void AddLogLine(TLogLevel ALevel, const std::string& AText) { F.AddLogLine(ALevel, AText); }

  // The file list in plain texts; rows from 0.
  int RowCount() const { return F.RowCount(); }
  std::string CellText(int ARow, TListColumn AColumn) const { return F.CellText(ARow, AColumn); }
  bool RowChecked(int ARow) const { return F.FBatch.Rows()[ARow].Checked; }
  // As the user ticks the row's check box.
  void SetRowChecked(int ARow, bool AChecked) {
    F.FFileList->setData(F.FFileList->index(ARow, lcFileName),
                         AChecked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
  }
  // Why the row failed: its reason (empty: none).
  std::string StatusReason(int ARow) const { return F.FBatch.Rows()[ARow].Reason(); }
  // What the probe found in the row's file when it was added.
  const TProbeFacts& RowFacts(int ARow) const { return F.FBatch.Rows()[ARow].Facts; }
  // Changes a row's record as an earlier batch or add flow would have left it.
  void EditRow(int ARow, const std::function<void(TRowRecord&)>& AChange) {
    F.FFileList->EditRow(ARow, AChange);
  }
  // A cell's value for a role, as the list shows it.
  QVariant CellData(int ARow, TListColumn AColumn, int ARole) const {
    return F.FFileList->data(F.FFileList->index(ARow, AColumn), ARole);
  }
  // The status bar's panels, from 0.
  std::string StatusPanelText(int APanel) const { return F.StatusPanelText(APanel); }
  void SetStatusPanelText(int APanel, const std::string& AText) {
    F.SetStatusPanelText(APanel, AText);
  }

  // The batch.
  bool ConversionRunning() const { return F.FBatch.ConversionRunning(); }
  bool StopRequested() const { return F.FBatch.StopRequested(); }
  // As while a row converts: the commands a batch guards against refuse.
  void SetConversionRunning(bool ARunning) {
    TBatchRowState state = F.FBatch.RowState();
    state.ConversionRunning = ARunning;
    F.FBatch.RestoreRowState(state);
  }
  int ListviewItem() const { return F.FBatch.ListviewItem(); }
  // Puts the walk at the row, as a batch that got there.
  void SetListviewItem(int ARow) {
    TBatchRowState state = F.FBatch.RowState();
    state.ListviewItem = ARow;
    F.FBatch.RestoreRowState(state);
  }
  // The rows converting, by the encoder that converts each.
  const std::map<int, int>& EncoderRows() const { return F.FBatch.RowState().EncoderRows; }
  // The encoders' events as they reach the batch.
  void VextorProgress(TObject* ASender, PProgressInfo AInfo) {
    F.FBatch.VextorProgress(Encoders.IndexOf(ASender), *AInfo);
  }
  void VextorTerminate(TObject* ASender, const TTerminateInfo& AInfo) {
    F.FBatch.VextorTerminate(Encoders.IndexOf(ASender), AInfo);
  }
  // The converters' events of a slot as they reach the batch.
  void SlotProgress(int ASlot, const TProgressInfo& AInfo) {
    F.FBatch.VextorProgress(ASlot, AInfo);
  }
  void SlotTerminate(int ASlot, const TTerminateInfo& AInfo) {
    F.FBatch.VextorTerminate(ASlot, AInfo);
  }

 private:
  TForm1& F;

 public:
  // Controls and menus.
  QToolButton* const ButtonAddFile;
  QToolButton* const ButtonRemove;
  QToolButton* const ButtonConvert;
  QLineEdit* const EditOutputFolder;
  QToolButton* const ButtonBrowseForFolder;
  QTableView* const ListView1;
  QComboBox* const ComboOutputFormat;
  QGroupBox* const GroupBox1;
  QComboBox* const ComboVideoCodec;
  QComboBox* const ComboVideoSize;
  QComboBox* const ComboVideoBitrate;
  QComboBox* const ComboVideoFramerate;
  QGroupBox* const GroupBox2;
  QComboBox* const ComboAudioCodec;
  QComboBox* const ComboAudioBitrate;
  QComboBox* const ComboSamplingRate;
  QComboBox* const ComboAudioChannels;
  QProgressBar* const ProgressBar1;
  QToolButton* const ButtonStopSmall;
  QStatusBar* const StatusBar1;
  QToolButton* const ButtonStopConvert;
  QToolButton* const ButtonClear;
  QGroupBox* const GroupBox3;
  QComboBox* const ComboLetterBox;
  QComboBox* const ComboAspectRatio;
  QSlider* const TrackBar1;
  QLabel* const LabelVolume;
  QMenu* const File1;
  QAction* const AddFiles1;
  QAction* const AddFolder1;
  QAction* const OpenOutputFolder1;
  QAction* const Convert1;
  QAction* const Exit1;
  QMenu* const Options1;
  QAction* const SetAdditionalOptions1;
  QAction* const ShowLog1;
  QMenu* const Help1;
  QAction* const OpenHelpFile1;
  QAction* const VisitOmbrixWebsite1;
  QAction* const About1;
  QMenu* const PopupListView1;
  QAction* const CheckAllItems1;
  QAction* const UncheckAllItems1;
  QAction* const DeleteSelectedItem1;
  QAction* const ClearAllItems1;
  QAction* const PauseResume1;
  QToolButton* const ButtonPause;
  QTimer* const TimerConvertAgain;
  TAboutBox* const AboutBox;
  TForm4* const& Form4;
  TLogWindow* const& LogWindow;

  // Window-level state.
  bool& AddFileInProgress;
  const std::string& CurrentOutputFormat;
  const std::int32_t& LastFormatIndex;
  const std::int32_t& VolumeLevel;
  const TBatchCounts& BatchCounts;
  TLogBook& LogBook;

  // The encoder component, the in-process encoders (Vextor the first), the batch's converters
  // (worker processes) and the batch.
  TFFEncoder& Vextor;
  TEncoderPool& Encoders;
  TWorkerConverters& Converters;
  TProbeWorker& ProbeWorker;  // the add flow's
  TBatchRunner& Batch;
};
