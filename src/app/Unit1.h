// SPDX-License-Identifier: GPL-3.0-or-later
// TForm1: the main window with its file list, output settings, menus and the add-files flow.
#pragma once

#include <QMainWindow>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "AppLibraries.h"
#include "BatchProgress.h"
#include "BatchRules.h"
#include "FFDecode.h"
#include "FFEncode.h"
#include "FFEncodePool.h"
#include "FileListRules.h"
#include "LogBook.h"
#include "OutputCheck.h"
#include "PresetRequest.h"
#include "RowCursor.h"
#include "RowStatus.h"
#include "SettingChoices.h"

class QAction;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QSlider;
class QStatusBar;
class QTableWidget;
class QTimer;
class QToolButton;
class TAboutBox;
class TForm4;
class TLogWindow;

// Batch state shared by the window and the batch controller.
extern bool ConversionRunning;  // a list row's conversion is being started or is running
extern bool StopRequested;      // the user confirmed stopping the batch

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  // Builds the window and runs its start-up; ALoadLibraries loads the FFmpeg libraries.
  explicit TForm1(TLibraryLoad ALoadLibraries = LoadAVLib, QWidget* AParent = nullptr);
  ~TForm1() override;

  // False when the libraries could not be loaded: the message was shown, the application was
  // asked to end and the window must not be shown.
  bool LibrariesLoaded() const { return FLibrariesLoaded; }

  // Commands of the window.
  void ButtonAddFileClick();
  // Shows the open dialog and appends one probed row per chosen file.
  void AddFilesToList();
  // The files named on the command line: appended as the add flow appends the files chosen in
  // the open dialog. Ignored while a batch converts or files are being added.
  void AddStartupFiles(const std::vector<TPathFileName>& AFiles);
  void DeleteSelectedItem1Click();
  void ClearAllItems1Click();
  void CheckAllItems1Click();
  void UncheckAllItems1Click();
  void ButtonBrowseForFolderClick();
  void OpenHelpFile1Click();
  void VisitOmbrixWebsite1Click();
  void About1Click();
  void Exit1Click();

  // The file list in plain texts; rows from 0.
  int RowCount() const;
  std::string CellText(int ARow, TListColumn AColumn) const;
  void SetCellText(int ARow, TListColumn AColumn, const std::string& AText);
  bool RowChecked(int ARow) const;
  void SetRowChecked(int ARow, bool AChecked);
  // Scrolls the list so that the row is at least partly visible.
  void ScrollRowVisible(int ARow);
  // The status bar's panels, from 0.
  std::string StatusPanelText(int APanel) const;
  void SetStatusPanelText(int APanel, const std::string& AText);

  // Window-level state.
  bool AddFileInProgress = false;
  int ListviewItem = -1;
  bool ThisIsTheLastItem = false;
  bool NoMoreFilesToConvert = false;
  // The rows whose encoder notifications are still to come, by the number of the encoder in
  // Encoders that converts each.
  std::map<int, int> EncoderRows;
  std::string CurrentOutputFormat;

  TFFDecoder FFDecoder;

  // ---- Batch conversion controller (Unit1Batch.cpp) ----
  // "Convert Now !" and File > Convert: checks the list and the output folder, locks the window
  // and starts the first row.
  void ButtonConvertClick();
  // Each tick: the next row, or the end of the batch once the last row was handled.
  void TimerConvertAgainTimer();
  // The encoders' events, on the GUI thread: progress and termination for the row the sending
  // encoder was started for (progress from elsewhere goes to the row at ListviewItem).
  void VextorProgress(TObject* Sender, PProgressInfo AInfo);
  void VextorTerminate(TObject* Sender, const TTerminateInfo& AInfo);
  // "Stop": during a conversion asks first; ends the batch, stopping every row that converts.
  void ButtonStopSmallClick();
  void ButtonStopConvertClick();
  // A stop signal (SIGTERM, SIGINT, SIGHUP): the batch stops as with Stop, without a question (a
  // running row ends "Abort" with its file closed and in place), the settings are saved and
  // the program ends with the signal's exit status.
  void StopForSignal(int ASignal);
  // Moves to the next row and starts its conversion, or skips it, or marks it failed.
  void ConvertListRow();
  // The window may close only while no row converts.
  bool FormCloseQuery() const;
  void DisableControls();
  void EnableControls();
  // The Status cell's tooltip: why the row failed (empty: none).
  void SetStatusReason(int ARow, const std::string& AReason);
  std::string StatusReason(int ARow) const;

  // The encoder component; it loads the libraries at start-up.
  TFFEncoder Vextor;
  // The encoders of the batch, Vextor the first: a batch that converts several rows at once
  // converts each on an encoder of its own.
  TEncoderPool Encoders;
  // ---- end of the batch conversion controller ----

  // ---- Output settings (Unit1Settings.cpp) ----
  // Fills the Output Format list with the catalogue, separators included, and selects its
  // first row.
  void FillOutputFormatList();
  // The user chose a row of the Output Format list (also run once at the first showing): a
  // separator is refused, a preset fills the setting lists and every row's Output cell.
  void ComboOutputFormatChange();
  // The Output Format list is about to open.
  void ComboOutputFormatDropDown();
  // Applies a preset's lists to the setting lists; kept lists stay as they are.
  void FillSettingChoices(const TSettingChoices& AChoices);
  // The user picked a video codec, a frame rate, or moved the volume track bar.
  void ComboVideoCodecChange();
  void ComboVideoFramerateChange();
  void TrackBar1Change();
  // Options > Set Additional Options: shows the dialog without waiting for it.
  void SetAdditionalOptions1Click();

  std::int32_t LastFormatIndex = 0;  // list position of the output format last accepted
  std::int32_t VolumeLevel = 255;    // the engine's audio volume chosen with the track bar
  // The Additional Options dialog; created after the window's own start-up, none when the
  // libraries could not be loaded.
  TForm4* Form4 = nullptr;

  // Controls.
  QToolButton* ButtonAddFile;
  QToolButton* ButtonRemove;
  QToolButton* ButtonConvert;
  QFrame* Panel1;
  QLabel* Label1;
  QLineEdit* EditOutputFolder;
  QToolButton* ButtonBrowseForFolder;
  QTableWidget* ListView1;
  QLabel* Label2;
  QComboBox* ComboOutputFormat;
  QGroupBox* GroupBox1;
  QComboBox* ComboVideoCodec;
  QComboBox* ComboVideoSize;
  QComboBox* ComboVideoBitrate;
  QComboBox* ComboVideoFramerate;
  QGroupBox* GroupBox2;
  QComboBox* ComboAudioCodec;
  QComboBox* ComboAudioBitrate;
  QComboBox* ComboSamplingRate;
  QComboBox* ComboAudioChannels;
  QProgressBar* ProgressBar1;
  QToolButton* ButtonStopSmall;
  QStatusBar* StatusBar1;
  // Placed outside the client area: never seen, still enabled and disabled with the others.
  QToolButton* ButtonStopConvert;
  QToolButton* ButtonClear;
  QGroupBox* GroupBox3;
  QComboBox* ComboLetterBox;
  QComboBox* ComboAspectRatio;
  QSlider* TrackBar1;
  QLabel* LabelVolume;

  // Menus: the main menu's three entries and their items, and the list's context menu.
  QMenu* File1;
  QAction* AddFiles1;
  QAction* Convert1;
  QAction* Exit1;
  QMenu* Options1;
  QAction* SetAdditionalOptions1;
  QMenu* Help1;
  QAction* OpenHelpFile1;
  QAction* VisitOmbrixWebsite1;
  QAction* About1;
  QMenu* PopupListView1;
  QAction* CheckAllItems1;
  QAction* UncheckAllItems1;
  QAction* DeleteSelectedItem1;
  QAction* ClearAllItems1;

  QTimer* TimerConvertAgain;  // 100 ms, drives the batch from row to row
  TAboutBox* AboutBox;

  // ---- Progress, reasons, checks, the log and the added commands (Unit1Progress.cpp,
  // Unit1Commands.cpp) ----
  // The batch controller and the add flow report here.
  void BatchStarted();
  // The row's task is about to start; AExpected is what its request asked of the output.
  void RowStarted(int ARow, const TOutputExpectation& AExpected);
  // A progress notification of the row ARow.
  void ShowBatchProgress(int ARow, const TProgressInfo& AInfo);
  // A row of the batch ended with AEnd (a row whose request failed ends reFail). A "Done" row's
  // output, the file AOutput, is checked first and becomes "Fail" when it falls short.
  void RowEnded(int ARow, TRowEnd AEnd, const std::string& AReason,
                const TPathFileName& AOutput = {});
  // The stop question holds the batch; its time does not count.
  void BatchPaused(bool APaused);
  // The batch ended: ACompleted after its last row, else stopped.
  void BatchEnded(bool ACompleted);
  // The add flow: the probe's duration of a row, and why the probe could not open its file.
  void SetRowDuration(int ARow, std::int64_t ADuration);
  std::int64_t RowDuration(int ARow) const;
  void RowProbeFailed(int ARow, const std::string& AReason);
  // A row with a failure reason stands out: a warning sign before its file name, which shows the
  // reason too, and its Status in red. An empty reason makes it plain again.
  void ShowRowStandsOut(int ARow, const std::string& AReason);

  // File > Open Output Folder: the desktop opens the output folder.
  void OpenOutputFolder1Click();
  // Options > Show Log.
  void ShowLog1Click();
  // Files and folders dropped onto the list: the media files they name go through the add
  // flow. False, with nothing added, while files are added or a batch converts.
  bool DropFiles(const std::vector<TPathFileName>& APaths);
  // A line of the log window, at the time of day now.
  void AddLogLine(TLogLevel ALevel, const std::string& AText);

  TLogBook LogBook;
  TLogWindow* LogWindow = nullptr;  // made when first shown
  TBatchCounts BatchCounts;         // how the rows of the last batch ended
  TPathFileName AddFilesFolder;     // where the add-files dialog was last left; a setting
  QAction* OpenOutputFolder1;
  QAction* ShowLog1;
  QAction* StopKey;    // Esc: the Stop button
  QAction* RemoveKey;  // Delete in the list: the Remove button

  // ---- end of the added parts ----

 protected:
  void showEvent(QShowEvent* AEvent) override;
  void closeEvent(QCloseEvent* AEvent) override;

 private:
  void CreateControls();
  void CreateSettingGroups(QWidget* AClient);
  void CreateFileList(QWidget* AClient);
  void CreateMenus();
  void FormCreate(const TLibraryLoad& ALoadLibraries);
  // Appends one probed row per file, in order, keeping the window usable between files.
  void AppendProbedRows(const std::vector<TPathFileName>& AFiles);
  // Probes the file and appends its checked row.
  void AppendProbedRow(const TPathFileName& AFileName);
  int AppendRow(const TPathFileName& AFileName);
  // Output settings (Unit1Settings.cpp).
  void ConnectOutputSettings();
  // First showing: the selected output format takes effect.
  void FormShow();
  // The window closes: the settings are saved.
  void FormClose();
  // ---- Batch conversion controller, its internals (Unit1Batch.cpp) ----
  void ConnectBatchController();
  void SetControlsEnabled(bool AEnabled);
  // The second half of Stop: ends the batch and waits for the encoder.
  void StopBatch();
  // The selections of the setting lists for the row.
  TPresetSelections CurrentSelections(int ARow) const;
  // A row that is skipped or failed hands the batch back to the timer.
  void ContinueWithNextRow();
  // Convert and each tick that finds an encoder free: ConvertListRow for the next row, with
  // several at once for as many rows as there are free encoders.
  void ConvertNextRows();
  // The "Convert up to N files at once" setting.
  int FilesAtOnce() const;
  // Whether the batch may convert more than one row at once: then the progress bar shows the
  // batch's share instead of the row's.
  bool SeveralAtOnce() const { return FAtOnce > 1; }
  int FAtOnce = 1;  // rows the batch may convert at once, read when it starts
  // The batch fields as the row walk reads and writes them.
  TBatchRowState RowState() const;
  void SetRowState(const TBatchRowState& AState);
  void FailRow(int ARow, const TFailure& AFailure);
  // ---- end of the batch conversion controller ----
  // ---- The added parts, their internals ----
  void ConnectCommands();
  // Shows the batch's progress as its rows have come.
  void ShowBatchView();
  std::vector<TBatchRow> BatchRows() const;
  // A row the batch started and that has not ended yet.
  struct TRowRun {
    TOutputExpectation Expected;  // what its request asked of the output
    TActiveClock Clock;
    std::int64_t Current = 0;  // its progress as last reported
    std::int64_t Total = 0;
  };
  bool FBatchActive = false;  // from Convert to the end of the batch or Stop
  TActiveClock FBatchClock;
  std::vector<int> FStartedRows;    // rows the batch started, in order
  std::map<int, TRowRun> FRowRuns;  // by row
  // ---- end of the added parts ----

  bool FLibrariesLoaded = false;
  bool FShown = false;
  bool FExitRequested = false;
  TPathFileName FHelpFile;
  TPathFileName FBrowseFolderName;
  // The three panels, then the batch's progress and summary.
  QLabel* FStatusPanels[4];
};
