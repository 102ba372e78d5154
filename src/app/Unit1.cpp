// SPDX-License-Identifier: GPL-3.0-or-later
// TForm1: the main window with its file list, output settings, menus and the add-files flow.
#include "Unit1.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <exception>

#include "AboutBox.h"
#include "AppTexts.h"
#include "ComboRows.h"
#include "Dialogs.h"
#include "DropDownComboBox.h"
#include "FFLog.h"
#include "FileListModel.h"
#include "Glyphs.h"
#include "HelpCommand.h"
#include "HelpFile.h"
#include "LibraryURL.h"
#include "LogWindow.h"
#include "MainThread.h"
#include "OpenDialogFilter.h"
#include "PathText.h"
#include "RowPictures.h"
#include "UIFont.h"
#include "VolumeSteps.h"
#include "options/FFmpegValues.h"
#include "uVista.h"

namespace {

// The client area's fixed size in pixels. The status bar is laid along its bottom edge using these
// numbers.
constexpr int ClientWidth = 789;
constexpr int ClientHeight = 553;
// The time a button's or control's tooltip stays up, passed to setToolTipDuration.
constexpr int HintHidePause = 30000;  // ms
constexpr int OutputFormatDropDownCount = 26;
constexpr int StatusPanelWidths[3] = {150, 300, 50};

// The bytes are read as UTF-8.
QString ToQ(const std::string& AText) {
  return QString::fromStdString(AText);
}

// Sets a flag for its lifetime, so that it is cleared on every way out.
class TFlagScope {
 public:
  // The flag is raised on construction and lowered in the destructor, so it comes down on a return
  // or an exception alike. The callers test the flag before making a scope, which keeps scopes
  // from nesting. A nested scope would lower the flag while an outer one is still open.
  explicit TFlagScope(bool& AFlag) : FFlag(AFlag) { FFlag = true; }
  ~TFlagScope() { FFlag = false; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  bool& FFlag;
};

// Every button is a tool button with a 24 px icon and its text under it. AFlat gives the
// auto-raised look. An empty AHint sets no tooltip, so the 30 s duration only applies when there
// is a hint.
QToolButton* MakeSpeedButton(QWidget* AParent, const QString& AText, const QString& AHint,
                             TGlyph AGlyph, QRect AGeometry, bool AFlat) {
  auto* button = new QToolButton(AParent);
  button->setText(AText);
  button->setIcon(MakeGlyph(AGlyph));
  button->setIconSize(QSize(24, 24));
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  button->setAutoRaise(AFlat);
  button->setGeometry(AGeometry);
  if (!AHint.isEmpty()) {
    button->setToolTip(AHint);
    button->setToolTipDuration(HintHidePause);
  }
  return button;
}

// The label is moved first and then sized to its text, so APlace is its top-left corner and the
// width follows the text.
QLabel* MakeLabel(QWidget* AParent, const QString& AText, QPoint APlace) {
  auto* label = new QLabel(AText, AParent);
  label->move(APlace);
  label->adjustSize();
  return label;
}

// The object name is set from AName.
QComboBox* MakeCombo(QWidget* AParent, const char* AName) {
  auto* combo = new QComboBox(AParent);
  combo->setObjectName(QString::fromUtf8(AName));
  return combo;
}

}  // namespace

// The hints give a fixed-size window with only minimize and close buttons. Vextor starts as
// nullptr and is filled later by ALoadLibraries in FormCreate. CreateControls must come before
// FormCreate, which fills the slider and combos it builds.
TForm1::TForm1(TLibraryLoad ALoadLibraries, QWidget* AParent)
    : QMainWindow(AParent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      FFDecoder(nullptr),
      Vextor(nullptr),
      FProbeWorker(Vextor),
      FPreviewWorker(Vextor),
      FConverters(Vextor, FFDecoder),
      FBatch(FConverters, FFDecoder, *this),
      FBrowseFolderName(BrowseInitialFolder) {
  CreateControls();
  FormCreate(ALoadLibraries);
  // The Additional Options dialog follows the window's start-up and loads the settings into
  // both; without the libraries the program ends at once and loads nothing.
  if (FLibrariesLoaded) CreateForm4();
}

// Form4 is a child of the window. Its DropDownItemsChanged signal sets how many rows the output
// format list shows when it drops down.
void TForm1::CreateForm4() {
  Form4 = new TForm4(this);
  connect(Form4, &TForm4::DropDownItemsChanged, this,
          [this](int ACount) { ComboOutputFormat->setMaxVisibleItems(ACount); });
  // The dialog's LoadSettings receives the window's settings, and its result is applied to the
  // window. Any std::exception from either step is swallowed.
  try {
    ApplyWindowSettings(Form4->LoadSettings(WindowSettings()));
  } catch (const std::exception&) {
    // The controls keep the states reached; the program starts all the same.
  }
}

TForm1::~TForm1() {
  // The teardown mark is set before anything is deleted.
  FTearingDown.emplace();
  // Its worker's log lines still reach the book while it ends.
  delete FRowPictures;
  // The log router outlives the window; its lines go nowhere from now on.
  GetLogger().SetOnLog(nullptr);
  // The log window follows the book, which goes before the window's children.
  delete LogWindow;
}

// The controls are placed at fixed pixel positions on a client widget of fixed size. The file list
// must exist before CreateMenus, which attaches the popup menu to it. The Connect calls come last
// so that each control they wire is already built.
void TForm1::CreateControls() {
  auto* client = new QWidget(this);
  client->setFixedSize(ClientWidth, ClientHeight);
  client->setFont(ControlFont());
  setCentralWidget(client);

  // Each rectangle is x, y, width, height in client pixels.
  ButtonAddFile = MakeSpeedButton(client, "Add Files", "Add Files to Convert", glAddFiles,
                                  QRect(8, 8, 107, 52), true);
  ButtonRemove = MakeSpeedButton(client, "Remove", "Remove A Single File From List", glRemove,
                                 QRect(117, 8, 108, 52), true);
  ButtonConvert = MakeSpeedButton(client, "Convert Now !", "Start Conversion", glConvert,
                                  QRect(227, 8, 130, 52), true);
  Panel1 = new QFrame(client);
  Panel1->setFrameShape(QFrame::VLine);
  Panel1->setFrameShadow(QFrame::Sunken);
  Panel1->setGeometry(364, 8, 2, 52);

  Label1 = MakeLabel(client, "Output Directory : ", QPoint(473, 12));
  EditOutputFolder = new QLineEdit(client);
  EditOutputFolder->setReadOnly(true);
  EditOutputFolder->setGeometry(473, 30, 240, 24);
  ButtonBrowseForFolder = MakeSpeedButton(client, QString(), "Browse For Folder", glBrowse,
                                          QRect(719, 27, 40, 28), false);
  ButtonBrowseForFolder->setToolButtonStyle(Qt::ToolButtonIconOnly);
  ButtonBrowseForFolder->setIconSize(QSize(20, 20));

  CreateFileList(client);

  Label2 = MakeLabel(client, "Output Format : ", QPoint(154, 273));
  auto* outputFormat = new TDropDownComboBox(client);
  outputFormat->setObjectName("ComboOutputFormat");
  outputFormat->OnDropDown = [this] { ComboOutputFormatDropDown(); };
  ComboOutputFormat = outputFormat;
  ComboOutputFormat->setGeometry(261, 270, 300, 24);

  CreateSettingGroups(client);

  ProgressBar1 = new QProgressBar(client);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setGeometry(14, 488, 631, 25);
  ButtonStopSmall =
      MakeSpeedButton(client, "Stop", QString(), glStop, QRect(667, 472, 110, 49), false);

  StatusBar1 = new QStatusBar(client);
  StatusBar1->setSizeGripEnabled(false);
  // The three panels have fixed widths of 150, 300 and 50 px. StatusPanelText and
  // SetStatusPanelText address them by index 0 to 2.
  for (int i = 0; i < 3; ++i) {
    FStatusPanels[i] = new QLabel(StatusBar1);
    FStatusPanels[i]->setFixedWidth(StatusPanelWidths[i]);
    StatusBar1->addWidget(FStatusPanels[i]);
  }
  FStatusPanels[0]->setText(StatusReady);
  // The status bar is a plain child of the client, so it is placed by hand. For example, a hint
  // height of 22 puts it at y = 553 - 22 = 531, across the full 789 px.
  const int statusHeight = StatusBar1->sizeHint().height();
  StatusBar1->setGeometry(0, ClientHeight - statusHeight, ClientWidth, statusHeight);

  ButtonStopConvert = MakeSpeedButton(client, "Stop Convert", "Stop Conversion", glStop,
                                      QRect(819, 66, 110, 52), true);
  ButtonClear = MakeSpeedButton(client, "Clear All ", "Clear All Files Listed", glClear,
                                QRect(819, 129, 110, 52), true);

  // The timer's interval is 100 ms.
  TimerConvertAgain = new QTimer(this);
  TimerConvertAgain->setInterval(100);
  AboutBox = new TAboutBox(this);

  CreateMenus();
  ConnectOutputSettings();
  ConnectBatchController();
  ConnectCommands();
  ConnectPause();
  ConnectRowPictures();
  // The main window's layout is held to its size hint, so the window cannot be resized.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// The model is built over the batch's row records and is owned by the view. A change to a row's
// check box saves the queue.
void TForm1::CreateFileList(QWidget* AClient) {
  ListView1 = new QTableView(AClient);
  FFileList = new TFileListModel(FBatch.Rows(), ListView1);
  connect(FFileList, &TFileListModel::CheckChanged, this, [this] { SaveQueue(); });
  ListView1->setModel(FFileList);
  ListView1->setGeometry(8, 66, 772, 189);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->setShowGrid(true);
  ListView1->setWordWrap(false);
  ListView1->verticalHeader()->hide();
  ListView1->verticalHeader()->setMinimumSectionSize(1);
  // Each row is the font's line height plus 4 px. The minimum section size of 1 keeps Qt's default
  // minimum from raising that height.
  ListView1->verticalHeader()->setDefaultSectionSize(ListView1->fontMetrics().height() + 4);
  QHeaderView* header = ListView1->horizontalHeader();
  header->setHighlightSections(false);
  header->setStretchLastSection(false);
  // Column widths come from the ListColumns table, indexed by column number up to ListColumnCount.
  for (int column = 0; column < ListColumnCount; ++column)
    ListView1->setColumnWidth(column, ListColumns[column].Width);
}

void TForm1::CreateSettingGroups(QWidget* AClient) {
  GroupBox1 = new QGroupBox(" Video Settings ", AClient);
  GroupBox1->setGeometry(14, 310, 763, 85);
  auto* video = new QGridLayout(GroupBox1);
  video->setContentsMargins(10, 4, 10, 6);
  video->setVerticalSpacing(2);
  ComboVideoCodec = MakeCombo(GroupBox1, "ComboVideoCodec");
  ComboVideoSize = MakeCombo(GroupBox1, "ComboVideoSize");
  ComboVideoBitrate = MakeCombo(GroupBox1, "ComboVideoBitrate");
  ComboVideoFramerate = MakeCombo(GroupBox1, "ComboVideoFramerate");
  const std::pair<const char*, QComboBox*> videoPairs[] = {{"Video Codec :", ComboVideoCodec},
                                                           {"Video Size :", ComboVideoSize},
                                                           {"Video Bitrate :", ComboVideoBitrate},
                                                           {"Frame Rate :", ComboVideoFramerate}};
  // Video settings use two rows: the four captions in grid row 0 and their combos below them in
  // row 1. All four columns stretch equally.
  for (int i = 0; i < 4; ++i) {
    video->addWidget(new QLabel(videoPairs[i].first, GroupBox1), 0, i);
    video->addWidget(videoPairs[i].second, 1, i);
    video->setColumnStretch(i, 1);
  }

  GroupBox2 = new QGroupBox(" Audio Settings ", AClient);
  GroupBox2->setGeometry(14, 407, 763, 52);
  auto* audio = new QGridLayout(GroupBox2);
  audio->setContentsMargins(10, 2, 10, 4);
  ComboAudioCodec = MakeCombo(GroupBox2, "ComboAudioCodec");
  ComboAudioBitrate = MakeCombo(GroupBox2, "ComboAudioBitrate");
  ComboSamplingRate = MakeCombo(GroupBox2, "ComboSamplingRate");
  ComboAudioChannels = MakeCombo(GroupBox2, "ComboAudioChannels");
  const std::pair<const char*, QComboBox*> audioPairs[] = {{"Codec :", ComboAudioCodec},
                                                           {"Bitrate :", ComboAudioBitrate},
                                                           {"Sampling :", ComboSamplingRate},
                                                           {"Channels :", ComboAudioChannels}};
  // Audio settings use one row, with each caption beside its combo. For example, i = 2 puts
  // "Sampling :" in column 4 and its combo in column 5. Only the combo columns stretch, so
  // captions keep their natural width.
  for (int i = 0; i < 4; ++i) {
    audio->addWidget(new QLabel(audioPairs[i].first, GroupBox2), 0, 2 * i);
    audio->addWidget(audioPairs[i].second, 0, 2 * i + 1);
    audio->setColumnStretch(2 * i + 1, 1);
  }
  // The lists the window starts with; an output format replaces them when it is chosen.
  SetComboRows(*ComboAudioBitrate, InitialAudioBitrateRows, -1);
  SetComboRows(*ComboSamplingRate, InitialSamplingRateRows, -1);
  SetComboRows(*ComboAudioChannels, AudioChannelRows, -1);

  GroupBox3 = new QGroupBox(" General Settings ", AClient);
  GroupBox3->setGeometry(882, 262, 250, 140);
  MakeLabel(GroupBox3, "Video Zoom : ", QPoint(10, 26));
  ComboLetterBox = MakeCombo(GroupBox3, "ComboLetterBox");
  ComboLetterBox->setGeometry(110, 22, 130, 24);
  ComboLetterBox->setToolTip("Add a letterbox to keep video aspect ratio");
  ComboLetterBox->setToolTipDuration(HintHidePause);
  MakeLabel(GroupBox3, "Aspect Ratio : ", QPoint(10, 60));
  ComboAspectRatio = MakeCombo(GroupBox3, "ComboAspectRatio");
  ComboAspectRatio->setGeometry(110, 56, 130, 24);
  MakeLabel(GroupBox3, "Volume : ", QPoint(10, 96));
  TrackBar1 = new QSlider(Qt::Horizontal, GroupBox3);
  // The slider runs over 11 positions, 0 to 10. The label beside it shows the volume as a
  // percentage.
  TrackBar1->setRange(0, 10);
  TrackBar1->setGeometry(80, 92, 110, 24);
  TrackBar1->setToolTip("100% is the original video volume");
  TrackBar1->setToolTipDuration(HintHidePause);
  LabelVolume = MakeLabel(GroupBox3, "100%", QPoint(200, 96));
}

void TForm1::CreateMenus() {
  // "&" marks each entry's accelerator; a shortcut works while its menu is enabled.
  File1 = menuBar()->addMenu("&File");
  AddFiles1 = File1->addAction("&Add Files", this, &TForm1::ButtonAddFileClick);
  AddFiles1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  AddFolder1 = File1->addAction("Add F&older", this, &TForm1::AddFolder1Click);
  OpenOutputFolder1 =
      File1->addAction("Open Output &Folder", this, &TForm1::OpenOutputFolder1Click);
  File1->addSeparator();
  // Two shortcuts are given so that both the main Return key and the keypad's Enter key work.
  Convert1 = File1->addAction("&Convert");
  Convert1->setShortcuts(
      {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
  File1->addSeparator();
  Exit1 = File1->addAction("E&xit", this, &TForm1::Exit1Click);
  Exit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  Options1 = menuBar()->addMenu("&Options");
  SetAdditionalOptions1 = Options1->addAction("Set &Additional Options");
  ShowLog1 = Options1->addAction("Show &Log", this, &TForm1::ShowLog1Click);
  ShowLog1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
  Help1 = menuBar()->addMenu("&Help");
  OpenHelpFile1 = Help1->addAction("Open &Help File", this, &TForm1::OpenHelpFile1Click);
  OpenHelpFile1->setShortcut(QKeySequence(Qt::Key_F1));
  Help1->addSeparator();
  VisitOmbrixWebsite1 =
      Help1->addAction("&Visit Ombrix Website", this, &TForm1::VisitOmbrixWebsite1Click);
  About1 = Help1->addAction("A&bout", this, &TForm1::About1Click);

  PopupListView1 = new QMenu(this);
  CheckAllItems1 =
      PopupListView1->addAction("&Check All Items", this, &TForm1::CheckAllItems1Click);
  UncheckAllItems1 =
      PopupListView1->addAction("&Uncheck All Items", this, &TForm1::UncheckAllItems1Click);
  PopupListView1->addSeparator();
  DeleteSelectedItem1 =
      PopupListView1->addAction("&Remove Selected Item", this, &TForm1::DeleteSelectedItem1Click);
  // Shown in the menu; the key itself is RemoveKey's, which follows the Remove button.
  DeleteSelectedItem1->setShortcut(QKeySequence(Qt::Key_Delete));
  DeleteSelectedItem1->setShortcutContext(Qt::WidgetShortcut);
  ClearAllItems1 =
      PopupListView1->addAction("C&lear All Items", this, &TForm1::ClearAllItems1Click);
  ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
  // The request's position is in the view's viewport coordinates. The popup is therefore mapped
  // through the viewport, not through the view itself.
  connect(ListView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& APlace) {
    PopupListView1->popup(ListView1->viewport()->mapToGlobal(APlace));
  });

  connect(ButtonAddFile, &QToolButton::clicked, this, &TForm1::ButtonAddFileClick);
  connect(ButtonRemove, &QToolButton::clicked, this, &TForm1::DeleteSelectedItem1Click);
  connect(ButtonClear, &QToolButton::clicked, this, &TForm1::ClearAllItems1Click);
  connect(ButtonBrowseForFolder, &QToolButton::clicked, this, &TForm1::ButtonBrowseForFolderClick);
}

// The menu font is also set application-wide for the QMenuBar and QMenu classes. That way the
// popup menus, which are top-level widgets, get it too.
void TForm1::FormCreate(const TLibraryLoad& ALoadLibraries) {
  const QFont menuFont = ControlFont();
  QApplication::setFont(menuFont, "QMenuBar");
  QApplication::setFont(menuFont, "QMenu");
  menuBar()->setFont(menuFont);
  // The Segoe UI rule is applied only on Windows Vista or later.
  if (IsWindowsVistaOrLater()) ApplySegoeUIFont(*this, QFontDatabase::families());
  // When the libraries fail to load, the function returns with FLibrariesLoaded still false. The
  // constructor then skips CreateForm4, and nothing past this point is set up.
  if (!ALoadLibraries(Vextor)) {
    Dialogs().ShowInformation(MsgLibrariesMissing);
    // Ends the event loop as soon as it runs; the caller does not show the window.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(EXIT_FAILURE); });
    return;
  }
  FLibrariesLoaded = true;
  setWindowTitle(ApplicationTitle);
  FHelpFile = HelpFileLocation(ProgramFolder(), HelpFileName);
  // TrackBar1Change is called directly because setValue emits no change when the value is already
  // that position. This way the volume label always matches the start position.
  TrackBar1->setValue(cVolumeStartPosition);
  TrackBar1Change();
  FillOutputFormatList();
  ComboOutputFormat->setMaxVisibleItems(OutputFormatDropDownCount);
  SetComboRows(*ComboAspectRatio, AspectRatioRows, 0);
  SetComboRows(*ComboLetterBox, LetterBoxRows, 0);
  TimerConvertAgain->stop();
}

// Only the first show centres the window and runs FormShow. The move shifts the window by the gap
// between the screen's centre and the frame's centre. For example, with the screen centre at
// (960,520), the frame centre at (500,400) and pos (100,100), the window moves to (560,220).
void TForm1::showEvent(QShowEvent* AEvent) {
  QMainWindow::showEvent(AEvent);
  if (FShown) return;
  FShown = true;
  if (const QScreen* screen = this->screen())
    move(screen->availableGeometry().center() - frameGeometry().center() + pos());
  FormShow();
}

// A refused close query ignores the event, and the window stays. FormClose runs only if the base
// class left the event accepted.
void TForm1::closeEvent(QCloseEvent* AEvent) {
  if (!FormCloseQuery()) {
    AEvent->ignore();
    return;
  }
  QMainWindow::closeEvent(AEvent);
  if (AEvent->isAccepted()) FormClose();
}

// ---- Commands --------------------------------------------------------------------------------

void TForm1::ButtonAddFileClick() {
  // The button does nothing during a conversion or while files are still being added.
  if (FBatch.ConversionRunning() || AddFileInProgress) return;
  // Before the dialog opens, every row's status, failure and frame number are cleared, including
  // those of rows from an earlier batch.
  FFileList->EditRows([](TRowRecord& ARow) {
    ARow.Status = rsNone;
    ARow.Failure.reset();
    ARow.FrameNumber.reset();
  });
  // The scope covers the dialog and the probing. Add, remove, clear and add-folder all refuse
  // while it is open, since events are served between files.
  TFlagScope inProgress(AddFileInProgress);
  AddFilesToList();
  SaveQueue();
}

// Multi-selection is allowed, and only existing files can be chosen.
void TForm1::AddFilesToList() {
  TOpenDialogRequest request;
  request.Filters = AddFilesFilters();
  request.FilterIndex = 0;
  request.AllowMultiSelect = true;
  request.FileMustExist = true;
  request.Folder = AddFilesFolder;
  std::vector<TPathFileName> files;
  const bool chosen = Dialogs().OpenFiles(request, files);
  // The folder is copied back whether or not files were chosen.
  AddFilesFolder = request.Folder;
  if (!chosen) return;
  std::vector<TAddedFile> added;
  // Each file is added without a subfolder.
  for (const TPathFileName& file : files) added.push_back({file, {}});
  AppendProbedRows(added);
}

// The folder's media files are collected by AddedMediaFiles and added through the same guarded
// path as the start-up files.
void TForm1::AddFolder1Click() {
  if (FBatch.ConversionRunning() || AddFileInProgress) return;
  TPathFileName folder;
  if (!Dialogs().BrowseForFolder({AddFolderHeadline, AddFilesFolder}, folder)) return;
  AddFoundFiles(AddedMediaFiles({folder}));
}

void TForm1::AddStartupFiles(const std::vector<TPathFileName>& AFiles) {
  // A folder gives its media files; any other name is added as it is, for the probe to tell.
  std::vector<TAddedFile> added;
  // For example, a folder name and a file name add the folder's media files followed by the file
  // itself, in the order given.
  for (const TPathFileName& name : AFiles) {
    if (DirectoryExists(name)) {
      const std::vector<TAddedFile> inside = AddedMediaFiles({name});
      added.insert(added.end(), inside.begin(), inside.end());
    } else {
      added.push_back({name, {}});
    }
  }
  AddFoundFiles(added);
}

void TForm1::AddFoundFiles(const std::vector<TAddedFile>& AFiles) {
  // During a conversion or an add already under way, the whole list is dropped, and that includes
  // start-up files.
  if (FBatch.ConversionRunning() || AddFileInProgress) return;
  TFlagScope inProgress(AddFileInProgress);
  AppendProbedRows(AFiles);
  SaveQueue();
}

// Each file is probed and appended in turn, and the list scrolls to the row just added. An exit
// request stops the loop before the next file. Rows already appended are kept and saved by the
// caller.
void TForm1::AppendProbedRows(const std::vector<TAddedFile>& AFiles) {
  try {
    for (const TAddedFile& file : AFiles) {
      if (FExitRequested) break;
      AppendProbedRow(file);
      // Both the success and failure paths append a row, so the new row is always the last one.
      ScrollRowVisible(RowCount() - 1);
      // The window stays usable between files; the guarded commands check AddFileInProgress.
      QCoreApplication::processEvents();
    }
  } catch (const std::exception&) {
    // A probe error ends the flow quietly; the rows appended so far stay.
  }
}

// Pipes, FIFOs and devices are probed with the window's own decoder, and the failure is built from
// the decoder's last error message. Other files go to the probe worker. While it runs, the
// callback waits up to 10 ms for main-thread calls and then serves the event loop.
void TForm1::AppendProbedRow(const TAddedFile& AFile) {
  const TPathFileName& AFileName = AFile.File;
  TRowRecord row;
  row.Input = AFileName;
  row.SubFolder = AFile.SubFolder;
  // In the probe worker; the window serves its events until the answer has come (the answer is a
  // main-thread call, which wakes the wait also where no waker posts it to the event loop). A
  // pipe, FIFO or device is probed here, where a stop signal ends the wait for a FIFO's writer.
  const TProbeAnswer probe = IsStreamFile(AFileName)
                                 ? TProbeAnswer{ProbeFactsOf(FFDecoder, AFileName),
                                                {fkOpenInput, 0, "probe", FFDecoder.LastErrMsg()}}
                                 : FProbeWorker.Probe(AFileName, [] {
                                     // The 10 ms cap keeps events served even when no main-thread
                                     // call arrives.
                                     WaitForMainThreadCalls(std::chrono::milliseconds(10));
                                     QCoreApplication::processEvents();
                                   });
  // An unreadable file gets no facts and no output code. Its reason is also written to the log as
  // an error line.
  if (!probe.Facts.Opened) {
    // The row is added all the same; its Status and its reason tell that the file cannot be read.
    row.Status = rsError;
    row.Failure = probe.Failure;
    FFileList->AppendRow(row);
    AddLogLine(llError, ReasonLine(AFileName, row.Reason()));
    return;
  }
  // Without a video stream the size and the rate stay unset.
  row.Facts = probe.Facts;
  // The output code is taken from the output format shown at the moment the row is added.
  row.OutputCode = OutputFormatCode(ComboOutputFormat->currentText().toStdString());
  FFileList->AppendRow(row);
}

// Only the first selected row is removed; the view allows one selection at most. With nothing
// selected, nothing is done.
void TForm1::DeleteSelectedItem1Click() {
  if (AddFileInProgress) return;
  const QModelIndexList selected = ListView1->selectionModel()->selectedRows();
  if (selected.isEmpty()) return;
  // The row index comes from the view's selection and is handed to the model as it is.
  FFileList->RemoveRow(selected.first().row());
  SaveQueue();
}

// Clearing is refused during a conversion or while files are being added.
void TForm1::ClearAllItems1Click() {
  if (AddFileInProgress || FBatch.ConversionRunning()) return;
  FFileList->Clear();
  SaveQueue();
}

// Checking or unchecking every row is saved at once, just as a single check box change is.
void TForm1::CheckAllItems1Click() {
  FFileList->EditRows([](TRowRecord& ARow) { ARow.Checked = true; });
  SaveQueue();
}

void TForm1::UncheckAllItems1Click() {
  FFileList->EditRows([](TRowRecord& ARow) { ARow.Checked = false; });
  SaveQueue();
}

// The choice is refused during a conversion. A cancelled dialog leaves the previous output folder
// and the text field unchanged.
void TForm1::ButtonBrowseForFolderClick() {
  if (FBatch.ConversionRunning()) return;
  TPathFileName folder;
  if (!Dialogs().BrowseForFolder({BrowseHeadline, FBrowseFolderName}, folder)) return;
  FBrowseFolderName = folder;
  SetPathText(*EditOutputFolder, folder);
}

void TForm1::OpenHelpFile1Click() {
  OpenHelpFile(FHelpFile);
}

void TForm1::VisitOmbrixWebsite1Click() {
  Dialogs().ShellOpen(MakerWebSite);
}

void TForm1::About1Click() {
  AboutBox->exec();
}

// Setting FExitRequested also stops an add-files loop that is in progress after its current file.
void TForm1::Exit1Click() {
  // Ends the event loop without closing the window: no close query, no settings save.
  FExitRequested = true;
  QCoreApplication::exit(EXIT_SUCCESS);
}

// ---- The file list and the status bar in plain texts ------------------------------------------

int TForm1::RowCount() const {
  return FBatch.RowCount();
}

std::string TForm1::CellText(int ARow, TListColumn AColumn) const {
  return FFileList->CellText(ARow, AColumn);
}

// Only the input name is trimmed; the record itself is not changed.
TPathFileName TForm1::InputOf(const TRowRecord& ARow) {
  return TrimText(ARow.Input);  // bytes: a name need not be UTF-8
}

// An index outside the rows is ignored. For example, RowCount() - 1 is -1 on an empty list.
// Scrolling targets the file name cell of the row.
void TForm1::ScrollRowVisible(int ARow) {
  if (ARow >= 0 && ARow < RowCount())
    ListView1->scrollTo(FFileList->index(ARow, lcFileName), QAbstractItemView::EnsureVisible);
}

// APanel indexes the three status panels directly, from 0 to 2.
std::string TForm1::StatusPanelText(int APanel) const {
  return FStatusPanels[APanel]->text().toStdString();
}

// The text is shown as UTF-8.
void TForm1::SetStatusPanelText(int APanel, const std::string& AText) {
  FStatusPanels[APanel]->setText(ToQ(AText));
}
