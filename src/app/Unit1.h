// SPDX-License-Identifier: GPL-3.0-or-later
// TForm1: the main window with its file list, output settings, menus and the add-files flow. It
// is a view of the batch runner: the list shows the runner's row records, the commands and the
// timer drive the runner, and the runner's notices update what the window shows.
#pragma once

#include <QMainWindow>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AddedFiles.h"
#include "AppLibraries.h"
#include "BatchProgress.h"
#include "BatchRunner.h"
#include "FFDecode.h"
#include "FFEncode.h"
#include "FileListRules.h"
#include "LogBook.h"
#include "MainThread.h"
#include "PresetRequest.h"
#include "PreviewWorker.h"
#include "ProbeWorker.h"
#include "SettingChoices.h"
#include "Unit4.h"
#include "WorkerConverters.h"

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
class QTableView;
class QTimer;
class QToolButton;
class TAboutBox;
class TFileListModel;
class TLogWindow;
class TRowPictures;

class TForm1 : public QMainWindow, private TBatchNotices {
  Q_OBJECT

 public:
  // Builds the window and runs its start-up; ALoadLibraries loads the FFmpeg libraries.
  explicit TForm1(TLibraryLoad ALoadLibraries = LoadAVLib, QWidget* AParent = nullptr);
  ~TForm1() override;

  // False when the libraries could not be loaded: the message was shown, the application was
  // asked to end and the window must not be shown.
  bool LibrariesLoaded() const { return FLibrariesLoaded; }
  // The files named on the command line: appended as the add flow appends the files chosen in
  // the open dialog, a folder's media files with their folders below it. Ignored while a batch
  // converts or files are being added.
  void AddStartupFiles(const std::vector<TPathFileName>& AFiles);
  // The list of the last session, kept in the queue file: when that session ended with rows not
  // yet converted (a crash, a kill), asks whether to restore them. From now on the list is kept
  // in the queue file (Unit1Queue.cpp). Called once the window is shown, before the files named
  // on the command line are added.
  void RestoreLastSession();

 protected:
  void showEvent(QShowEvent* AEvent) override;
  void closeEvent(QCloseEvent* AEvent) override;

 private:
  // Tests and benchmarks drive the window through it.
  friend class TForm1Driver;

  // ---- Start-up and the file list (Unit1.cpp) ----
  void CreateControls();
  void CreateSettingGroups(QWidget* AClient);
  void CreateFileList(QWidget* AClient);
  void CreateMenus();
  void FormCreate(const TLibraryLoad& ALoadLibraries);
  // The Additional Options dialog, made after the window's own start-up; it loads the settings
  // into both.
  void CreateForm4();

  // Commands of the window.
  void ButtonAddFileClick();
  // Shows the open dialog and appends one probed row per chosen file.
  void AddFilesToList();
  void DeleteSelectedItem1Click();
  void ClearAllItems1Click();
  void CheckAllItems1Click();
  void UncheckAllItems1Click();
  void ButtonBrowseForFolderClick();
  void OpenHelpFile1Click();
  void VisitOmbrixWebsite1Click();
  void About1Click();
  void Exit1Click();
  // File > Add Folder: the media files of a chosen folder and its subfolders go through the add
  // flow, each with its folder below the chosen one.
  void AddFolder1Click();
  // The add flow for files found without the open dialog (the command line, a drop, a folder):
  // ignored while a batch converts or files are being added.
  void AddFoundFiles(const std::vector<TAddedFile>& AFiles);
  // Appends one probed row per file, in order, keeping the window usable between files.
  void AppendProbedRows(const std::vector<TAddedFile>& AFiles);
  // Probes the file and appends its checked row.
  void AppendProbedRow(const TAddedFile& AFile);

  // The file list in plain texts; rows from 0.
  int RowCount() const;
  std::string CellText(int ARow, TListColumn AColumn) const;
  // The file the batch reads for the row: its name without surrounding blanks.
  static TPathFileName InputOf(const TRowRecord& ARow);
  // Scrolls the list so that the row is at least partly visible.
  void ScrollRowVisible(int ARow);
  // The status bar's panels, from 0.
  std::string StatusPanelText(int APanel) const;
  void SetStatusPanelText(int APanel, const std::string& AText);

  // ---- Batch conversion controller (Unit1Batch.cpp) ----
  void ConnectBatchController();
  // "Convert Now !" and File > Convert: checks the list and the output folder, locks the window
  // and starts the batch with its first row.
  void ButtonConvertClick();
  // Each tick steps the batch: the next row, or its end once the last row was handled.
  void TimerConvertAgainTimer();
  // "Stop": during a conversion asks first; ends the batch, stopping every row that converts.
  void ButtonStopSmallClick();
  void ButtonStopConvertClick();
  // The second half of Stop: the batch's stop path, then the window unlocked.
  void StopBatch();
  // A stop signal (SIGTERM, SIGINT, SIGHUP): the batch stops as with Stop, without a question (a
  // running row ends "Abort" with its file closed and in place), the settings are saved and
  // the program ends with the signal's exit status.
  void StopForSignal(int ASignal);
  // The window may close only while no row converts.
  bool FormCloseQuery() const;
  void DisableControls();
  void EnableControls();
  void SetControlsEnabled(bool AEnabled);
  // Where the batch's requests come from: the selections of the setting lists, the output
  // folder and the overwrite choice as they are when each row starts.
  TRequestSource RequestSource();
  TPresetSelections CurrentSelections(const TRowRecord& ARow) const;
  // "Convert up to N files at once"; whether the batch converts more than one row at once (the
  // progress bar then shows the batch's share instead of the row's).
  int FilesAtOnce() const;
  bool SeveralAtOnce() const { return FBatch.AtOnce() > 1; }
  // The runner's notices.
  void RowReached(int ARow) override;
  void RowBegins(int ARow) override;
  void RowPreparing(int ARow) override;
  void RowStarted(int ARow) override;
  void RowProgress(int ARow, const TProgressInfo& AInfo) override;
  void RowEnded(int ARow) override;
  void LibrariesMissing() override;
  void BatchEnded(bool ACompleted) override;

  // ---- Output settings (Unit1Settings.cpp) ----
  void ConnectOutputSettings();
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
  // The settings the window holds, and the other way round.
  TWindowSettings WindowSettings() const;
  void ApplyWindowSettings(const TWindowSettings& ASettings);
  // First showing: the selected output format takes effect.
  void FormShow();
  // The window closes: the settings are saved.
  void FormClose();

  // ---- The queue file (Unit1Queue.cpp) ----
  // Writes the list as the queue file, whole: when rows are added, removed, checked, started or
  // ended, never for progress. Nothing before RestoreLastSession, or when the file of the last
  // session could be neither read nor set aside.
  void SaveQueue();

  // ---- Progress, reasons, the log and the added commands (Unit1Progress.cpp,
  // Unit1Commands.cpp) ----
  void ConnectCommands();
  // A batch starts: its counts and its panel afresh.
  void BatchStarted();
  // Shows the batch's progress as its rows have come.
  void ShowBatchView();
  // File > Open Output Folder: the desktop opens the output folder.
  void OpenOutputFolder1Click();
  // Options > Show Log.
  void ShowLog1Click();
  // Files and folders dropped onto the list: the media files they name go through the add
  // flow. False, with nothing added, while files are added or a batch converts.
  bool DropFiles(const std::vector<TPathFileName>& APaths);
  // A line of the log window, at the time of day now.
  void AddLogLine(TLogLevel ALevel, const std::string& AText);

  // ---- Pause (Unit1Pause.cpp) ----
  // File > Pause (Ctrl+P) and its button in the status bar, shown while a batch runs.
  void ConnectPause();
  // Pauses every converting file of the batch, or resumes them.
  void PauseResume1Click();
  // The command's text and state, and its button, as the batch is.
  void ShowPauseState();

  // ---- Pictures of the files (Unit1Pictures.cpp) ----
  // The file name's tooltip: the file's streams and a picture of it, made off the GUI thread.
  void ConnectRowPictures();

  // Engaged when the window is destroyed; declared first, so it ends last: the waits of the parts
  // below as they end (an encoder's notices) must not paint this window or run its timers.
  std::optional<TEventPumpPause> FTearingDown;

  // Window-level state.
  bool AddFileInProgress = false;
  std::string CurrentOutputFormat;
  std::int32_t LastFormatIndex = 0;  // list position of the output format last accepted
  std::int32_t VolumeLevel = 255;    // the engine's audio volume chosen with the track bar
  TPathFileName AddFilesFolder;      // where the add-files dialog was last left; a setting
  TBatchCounts BatchCounts;          // how the rows of the last batch ended
  TLogBook LogBook;
  TLogWindow* LogWindow = nullptr;  // made when first shown
  // The pictures of the list's files; ended first when the window goes.
  TRowPictures* FRowPictures = nullptr;

  // The media probe of the batch's output checks and of the rows converted in this process.
  TFFDecoder FFDecoder;
  // The encoder component; it loads the libraries at start-up and gives the workers their
  // settings. The first in-process converter.
  TFFEncoder Vextor;
  // The add flow's probe, in a worker process.
  TProbeWorker FProbeWorker;
  // The list's previews, in a worker process; called from FRowPictures' thread, which has ended
  // before it is.
  TPreviewWorker FPreviewWorker;
  // The batch's converters: a worker process per row (in-process encoders of a pool, Vextor the
  // first, for rows that need this process).
  TWorkerConverters FConverters;
  // The batch: the list's rows and the walk over them.
  TBatchRunner FBatch;

  // The Additional Options dialog; none when the libraries could not be loaded.
  TForm4* Form4 = nullptr;

  // Controls.
  QToolButton* ButtonAddFile;
  QToolButton* ButtonRemove;
  QToolButton* ButtonConvert;
  QFrame* Panel1;
  QLabel* Label1;
  QLineEdit* EditOutputFolder;
  QToolButton* ButtonBrowseForFolder;
  QTableView* ListView1;
  TFileListModel* FFileList;  // the rows ListView1 shows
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
  QAction* AddFolder1;
  QAction* OpenOutputFolder1;
  QAction* Convert1;
  QAction* Exit1;
  QMenu* Options1;
  QAction* SetAdditionalOptions1;
  QAction* ShowLog1;
  QMenu* Help1;
  QAction* OpenHelpFile1;
  QAction* VisitOmbrixWebsite1;
  QAction* About1;
  QMenu* PopupListView1;
  QAction* CheckAllItems1;
  QAction* UncheckAllItems1;
  QAction* DeleteSelectedItem1;
  QAction* ClearAllItems1;
  QAction* StopKey;    // Esc: the Stop button
  QAction* RemoveKey;  // Delete in the list: the Remove button

  // File > Pause / Resume (Ctrl+P), and the same on a button in the status bar while a batch runs.
  QAction* PauseResume1;
  QToolButton* ButtonPause;

  QTimer* TimerConvertAgain;  // 100 ms, steps the batch from row to row
  TAboutBox* AboutBox;

  bool FLibrariesLoaded = false;
  bool FShown = false;
  bool FExitRequested = false;
  TPathFileName FHelpFile;
  TPathFileName FBrowseFolderName;
  // The queue file the list is kept in; empty while it is not kept.
  TPathFileName FQueueFile;
  bool FQueueWriteFailed = false;  // the log told that a write failed; it tells once
  // The three panels, then the batch's progress and summary.
  QLabel* FStatusPanels[4];
};
