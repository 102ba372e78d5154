// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on real widgets offscreen, with scripted dialogs and generated media.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSlider>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <set>
#include <thread>

#include "../platform/TempConfigFolder.h"
#include "AboutBox.h"
#include "AppTexts.h"
#include "Fixtures.h"
#include "HelpFile.h"
#include "ScriptedDialogs.h"
#include "StopSignals.h"
#include "TestApplication.h"
#include "Unit1.h"
#include "WindowDriver.h"

namespace {

const char* const MP4Format = "MP4 - MPEG4 Video (*.mp4)";

// Runs the action on the GUI thread at the next event processing (inside the add flow, between
// two files).
void Later(std::function<void()> AAction) {
  QMetaObject::invokeMethod(&TestApplication(), std::move(AAction), Qt::QueuedConnection);
}

class TMainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    SetMainThread();
    FForm = std::make_unique<TForm1>();
    FDriver = std::make_unique<TForm1Driver>(*FForm);
    ASSERT_TRUE(FForm->LibrariesLoaded());
  }
  void TearDown() override {
    FDriver.reset();
    FForm.reset();
  }

  TForm1& Form() { return *FForm; }
  TForm1Driver& Drive() { return *FDriver; }

  // Adds the files through the add flow; the dialog chooses them.
  void AddFiles(const std::vector<TPathFileName>& AFiles) {
    FDialogs.FilesToOpen = AFiles;
    Drive().ButtonAddFileClick();
  }
  std::vector<std::string> Row(int ARow) {
    std::vector<std::string> cells;
    for (int column = 0; column < ListColumnCount; ++column)
      cells.push_back(Drive().CellText(ARow, static_cast<TListColumn>(column)));
    return cells;
  }

  TTempConfigFolder FConfig;  // the settings the window loads and saves stay in the test
  TScriptedDialogs FDialogs;
  std::unique_ptr<TForm1> FForm;
  std::unique_ptr<TForm1Driver> FDriver;
};

using TCells = std::vector<std::string>;

TEST_F(TMainWindowTest, StartsWithItsLayoutAndTexts) {
  EXPECT_EQ(Form().windowTitle(), "Vorandel");
  EXPECT_EQ(Form().centralWidget()->size(), QSize(789, 553));
  Form().show();
  EXPECT_EQ(Form().size(), Form().minimumSize());
  EXPECT_EQ(Form().size(), Form().maximumSize());
  EXPECT_EQ(Drive().StatusPanelText(0), "Ready");
  EXPECT_EQ(Drive().StatusPanelText(1), "");

  QTableView& list = *Drive().ListView1;
  ASSERT_EQ(list.model()->columnCount(), ListColumnCount);
  for (int column = 0; column < ListColumnCount; ++column) {
    EXPECT_EQ(list.model()->headerData(column, Qt::Horizontal).toString().toStdString(),
              ListColumns[column].Caption);
    EXPECT_EQ(list.columnWidth(column), ListColumns[column].Width);
  }
  EXPECT_EQ(list.selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(list.selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(list.editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_EQ(list.geometry(), QRect(8, 66, 772, 189));

  EXPECT_EQ(Drive().ComboOutputFormat->count(), 32);
  EXPECT_EQ(Drive().ComboAspectRatio->currentText(), "Original");
  EXPECT_EQ(Drive().ComboAspectRatio->itemText(1), "4:3 (Standard");
  EXPECT_EQ(Drive().ComboAspectRatio->count(), 3);
  EXPECT_EQ(Drive().ComboLetterBox->currentText(), "None");
  EXPECT_EQ(Drive().ComboLetterBox->count(), 2);
  EXPECT_EQ(Drive().TrackBar1->value(), 5);
  EXPECT_EQ(Drive().LabelVolume->text(), "100%");
  EXPECT_EQ(Drive().ProgressBar1->maximum(), 100);
  EXPECT_FALSE(Drive().TimerConvertAgain->isActive());
  EXPECT_EQ(Drive().TimerConvertAgain->interval(), 100);

  // The three hidden controls exist beyond the right edge of the client area.
  const QRect client = Form().centralWidget()->rect();
  for (QWidget* hidden :
       {static_cast<QWidget*>(Drive().ButtonStopConvert),
        static_cast<QWidget*>(Drive().ButtonClear), static_cast<QWidget*>(Drive().GroupBox3)}) {
    EXPECT_FALSE(client.intersects(hidden->geometry()));
    EXPECT_TRUE(hidden->isEnabled());
  }
  // Every visible control lies inside the client area.
  for (QWidget* shown : std::initializer_list<QWidget*>{
           Drive().ButtonAddFile, Drive().ButtonRemove, Drive().ButtonConvert,
           Drive().EditOutputFolder, Drive().ButtonBrowseForFolder, Drive().ComboOutputFormat,
           Drive().GroupBox1, Drive().GroupBox2, Drive().ProgressBar1, Drive().ButtonStopSmall,
           Drive().StatusBar1})
    EXPECT_TRUE(client.contains(shown->geometry())) << shown->metaObject()->className();
  EXPECT_EQ(Drive().ButtonAddFile->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
  EXPECT_TRUE(Drive().ButtonAddFile->autoRaise());
  EXPECT_EQ(Drive().ButtonAddFile->toolTip(), "Add Files to Convert");
  EXPECT_EQ(Drive().ButtonConvert->text(), "Convert Now !");
  EXPECT_TRUE(Drive().EditOutputFolder->isReadOnly());
}

TEST_F(TMainWindowTest, MenusCarryTheirEntriesEnabled) {
  // An entry's text as shown, its accelerator mark taken out.
  const auto shown = [](const QAction* AAction) {
    return AAction->text().remove(QRegularExpression("&(?!&)")).toStdString();
  };
  const auto texts = [&](QMenu* AMenu) {
    std::vector<std::string> entries;
    for (QAction* action : AMenu->actions()) {
      entries.push_back(action->isSeparator() ? "-" : shown(action));
      EXPECT_TRUE(action->isEnabled());
      // Every entry has an accelerator, none twice in one menu.
      if (!action->isSeparator()) {
        EXPECT_TRUE(action->text().contains('&')) << shown(action);
      }
    }
    return entries;
  };
  std::vector<std::string> top;
  for (QAction* action : Form().menuBar()->actions()) top.push_back(shown(action));
  EXPECT_EQ(top, (TCells{"File", "Options", "Help"}));
  EXPECT_EQ(texts(Drive().File1), (TCells{"Add Files", "Add Folder", "Open Output Folder", "-",
                                          "Convert", "Pause", "-", "Exit"}));
  EXPECT_EQ(texts(Drive().Options1), (TCells{"Set Additional Options", "Show Log"}));
  EXPECT_EQ(texts(Drive().Help1), (TCells{"Open Help File", "-", "Visit Ombrix Website", "About"}));
  EXPECT_EQ(texts(Drive().PopupListView1), (TCells{"Check All Items", "Uncheck All Items", "-",
                                                   "Remove Selected Item", "Clear All Items"}));
  for (QMenu* menu : {Drive().File1, Drive().Options1, Drive().Help1, Drive().PopupListView1}) {
    std::set<QChar> marks;
    for (QAction* action : menu->actions()) {
      const qsizetype mark = action->text().indexOf(QRegularExpression("&(?!&)"));
      if (mark >= 0) {
        EXPECT_TRUE(marks.insert(action->text()[mark + 1].toLower()).second);
      }
    }
  }
  // The entries show their keys.
  const std::pair<QAction*, const char*> keys[] = {
      {Drive().AddFiles1, "Ctrl+O"},   {Drive().Convert1, "Ctrl+Return"},
      {Drive().Exit1, "Ctrl+Q"},       {Drive().OpenHelpFile1, "F1"},
      {Drive().ShowLog1, "Ctrl+L"},    {Drive().DeleteSelectedItem1, "Del"},
      {Drive().PauseResume1, "Ctrl+P"}};
  for (const auto& [action, key] : keys)
    EXPECT_EQ(action->shortcut().toString().toStdString(), key) << shown(action);
  EXPECT_EQ(Drive().ListView1->contextMenuPolicy(), Qt::CustomContextMenu);
}

TEST_F(TMainWindowTest, AddFilesProbesEveryChosenFileIntoACheckedRow) {
  Drive().ComboOutputFormat->setCurrentIndex(Drive().ComboOutputFormat->findText(MP4Format));
  const TPathFileName avi = FixturePath(fxAviMpeg4Mp3);
  const TPathFileName bad = FixturePath(fxTextAsRm);
  const TPathFileName mp4 = FixturePath(fxMp4H264Aac);
  Drive().AddFiles1->trigger();
  EXPECT_EQ(FDialogs.OpenRequests.size(), 1u);  // cancelled: nothing added
  AddFiles({avi, bad, mp4});

  ASSERT_EQ(FDialogs.OpenRequests.size(), 2u);
  const TOpenDialogRequest& request = FDialogs.OpenRequests.back();
  EXPECT_TRUE(request.AllowMultiSelect);
  EXPECT_TRUE(request.FileMustExist);
  EXPECT_EQ(request.FilterIndex, 0);
  ASSERT_EQ(request.Filters.size(), 2u);
  EXPECT_EQ(request.Filters[1].Description, "Any video and audio files");

  ASSERT_EQ(Drive().RowCount(), 3);
  EXPECT_EQ(Row(0), (TCells{avi, "160x120", "25", "00:00:02", "MP4", "", ""}));
  EXPECT_EQ(Row(1), (TCells{bad, "", "", "", "", "Error", ""}));
  EXPECT_EQ(Row(2), (TCells{mp4, "160x120", "29.97002997003", "00:00:02", "MP4", "", ""}));
  for (int row = 0; row < 3; ++row) EXPECT_TRUE(Drive().RowChecked(row));
  EXPECT_FALSE(Drive().AddFileInProgress);
}

TEST_F(TMainWindowTest, AudioOnlyAndUnknownDurationRows) {
  AddFiles({FixturePath(fxWav), FixturePath(fxUnknownDuration)});
  ASSERT_EQ(Drive().RowCount(), 2);
  // No video stream: the unset record; the first output format is selected at start-up.
  EXPECT_EQ(Row(0), (TCells{FixturePath(fxWav), "-1x-1", "1", "00:00:01", "AVI", "", ""}));
  EXPECT_EQ(Row(1), (TCells{FixturePath(fxUnknownDuration), "160x120", "25", "", "AVI", "", ""}));
}

TEST_F(TMainWindowTest, StartupFilesArePutInTheListLikeChosenOnes) {
  const TPathFileName avi = FixturePath(fxAviMpeg4Mp3);
  const TPathFileName bad = FixturePath(fxTextAsRm);
  Drive().AddStartupFiles({avi, bad});
  EXPECT_TRUE(FDialogs.OpenRequests.empty());
  ASSERT_EQ(Drive().RowCount(), 2);
  EXPECT_EQ(Row(0), (TCells{avi, "160x120", "25", "00:00:02", "AVI", "", ""}));
  EXPECT_EQ(Row(1), (TCells{bad, "", "", "", "", "Error", ""}));
  EXPECT_TRUE(Drive().RowChecked(0));
  EXPECT_TRUE(Drive().RowChecked(1));
  EXPECT_FALSE(Drive().AddFileInProgress);

  // Guarded as Add Files is: neither during a batch nor during another add.
  Drive().SetConversionRunning(true);
  Drive().AddStartupFiles({avi});
  Drive().SetConversionRunning(false);
  Drive().AddFileInProgress = true;
  Drive().AddStartupFiles({avi});
  Drive().AddFileInProgress = false;
  EXPECT_EQ(Drive().RowCount(), 2);
}

TEST_F(TMainWindowTest, AddFilesEmptiesStatusAndFramesFirstEvenWhenCancelled) {
  AddFiles({FixturePath(fxTextAsRm)});
  Drive().EditRow(0, [](TRowRecord& ARow) { ARow.FrameNumber = 120; });
  AddFiles({});
  EXPECT_EQ(FDialogs.OpenRequests.size(), 2u);
  EXPECT_EQ(Row(0), (TCells{FixturePath(fxTextAsRm), "", "", "", "", "", ""}));
  EXPECT_EQ(Drive().RowCount(), 1);
}

TEST_F(TMainWindowTest, AddFilesDuringABatchDoesNothingAtAll) {
  AddFiles({FixturePath(fxTextAsRm)});
  Drive().SetConversionRunning(true);
  AddFiles({FixturePath(fxWav)});
  EXPECT_EQ(FDialogs.OpenRequests.size(), 1u);
  EXPECT_EQ(Drive().RowCount(), 1);
  EXPECT_EQ(Drive().CellText(0, lcStatus), "Error");
  EXPECT_FALSE(Drive().AddFileInProgress);
}

TEST_F(TMainWindowTest, CommandsBetweenProbedFilesAreGuarded) {
  AddFiles({FixturePath(fxTextAsRm)});
  Drive().ListView1->selectRow(0);
  bool guardSeen = false;
  int rowsBeforeUncheck = -1;
  // Runs while the second add probes its files (the window serves its events meanwhile).
  FDialogs.OnOpenFiles = [&] {
    Later([this, &guardSeen, &rowsBeforeUncheck] {
      guardSeen = Drive().AddFileInProgress;
      rowsBeforeUncheck = Drive().RowCount();
      Drive().ButtonAddFile->click();
      Drive().AddFiles1->trigger();
      Drive().ButtonRemove->click();
      Drive().DeleteSelectedItem1->trigger();
      Drive().ClearAllItems1->trigger();
      Drive().ButtonClear->click();
      Drive().UncheckAllItems1->trigger();  // never guarded
    });
    // Last: this destroys the very function that runs (and its captures).
    FDialogs.OnOpenFiles = nullptr;
  };
  AddFiles({FixturePath(fxWav), FixturePath(fxAviMpeg4Mp3)});
  EXPECT_TRUE(guardSeen);
  EXPECT_EQ(FDialogs.OpenRequests.size(), 2u);  // no second dialog
  ASSERT_EQ(Drive().RowCount(), 3);             // nothing removed, the running add completed
  EXPECT_EQ(Drive().CellText(2, lcVideoSize), "160x120");
  // The rows there at the uncheck are unchecked, those appended after it are checked.
  ASSERT_GE(rowsBeforeUncheck, 1);
  ASSERT_LE(rowsBeforeUncheck, 2);
  for (int row = 0; row < 3; ++row)
    EXPECT_EQ(Drive().RowChecked(row), row >= rowsBeforeUncheck) << row;
  EXPECT_FALSE(Drive().AddFileInProgress);
}

// The add flow probes in the probe worker, with libraries of its own: this process's libraries
// going away meanwhile cost no row.
TEST_F(TMainWindowTest, TheAddFlowDoesNotNeedThisProcesssLibraries) {
  FDialogs.OnOpenFiles = [&] { Later([] { FFLoader().Unload(avCodec); }); };
  AddFiles({FixturePath(fxWav), FixturePath(fxAviMpeg4Mp3), FixturePath(fxMp3)});
  const bool reloaded = FFLoader().Load(TLibraries::All());
  ASSERT_EQ(Drive().RowCount(), 3);
  for (int row = 0; row < 3; ++row) EXPECT_EQ(Drive().CellText(row, lcStatus), "") << row;
  EXPECT_EQ(Drive().CellText(1, lcVideoSize), "160x120");
  EXPECT_FALSE(Drive().AddFileInProgress);
  EXPECT_TRUE(FDialogs.Informations.empty());
  ASSERT_TRUE(reloaded);
}

// The probe worker cannot be started (no descriptor is left for its socket pair): the files are
// added with "Error" and the reason, without a message box, and the window probes again once a
// worker can start.
TEST_F(TMainWindowTest, FilesAreMarkedErrorWhenTheProbeWorkerCannotStart) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
  // The undefined-behaviour checks test memory through a pipe: without a free descriptor they
  // report the exception this test catches as an object of no type.
  GTEST_SKIP() << "the sanitizers need the file descriptors this test takes away (the normal "
                  "build runs it)";
#endif
#endif
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  // The lowest free descriptor as the limit: no new one can be had.
  const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lowest, 0);
  ::close(lowest);
  FDialogs.OnOpenFiles = [&] {
    rlimit none = saved;
    none.rlim_cur = static_cast<rlim_t>(lowest);
    ::setrlimit(RLIMIT_NOFILE, &none);
  };
  AddFiles({FixturePath(fxWav), FixturePath(fxMp3)});
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  FDialogs.OnOpenFiles = nullptr;
  ASSERT_EQ(Drive().RowCount(), 2);
  for (int row : {0, 1}) {
    EXPECT_EQ(Drive().CellText(row, lcStatus), "Error") << row;
    EXPECT_EQ(Drive().StatusReason(row),
              "The worker process could not be started: socketpair: Too many open files")
        << row;
  }
  EXPECT_FALSE(Drive().AddFileInProgress);
  EXPECT_TRUE(FDialogs.Informations.empty());
  AddFiles({FixturePath(fxAviMpeg4Mp3)});
  ASSERT_EQ(Drive().RowCount(), 3);
  EXPECT_EQ(Drive().CellText(2, lcStatus), "");
}

TEST_F(TMainWindowTest, ExitWhileProbingEndsTheFlowAfterTheCurrentFile) {
  FDialogs.OnOpenFiles = [&] { Later([&] { Drive().Exit1->trigger(); }); };
  // The flow runs inside the event loop, as it does in the program.
  Later([&] { AddFiles({FixturePath(fxWav), FixturePath(fxAviMpeg4Mp3), FixturePath(fxMp3)}); });
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_EQ(Drive().RowCount(), 1);
  EXPECT_FALSE(Drive().AddFileInProgress);
}

// A FIFO without a writer among the chosen files: its probe waits for the writer, and a stop
// signal ends the wait within a second and then the program, before the files after it.
TEST_F(TMainWindowTest, AStopSignalEndsTheWaitForAFifosWriter) {
  FDriver.reset();
  FForm.reset();
  InstallStopSignals();
  FForm = std::make_unique<TForm1>();  // the window watches the signals from its start
  FDriver = std::make_unique<TForm1Driver>(*FForm);
  const std::string fifo = ::testing::TempDir() + "vorandel-add-fifo-" + std::to_string(::getpid());
  std::remove(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::atomic<bool> ended{false};
  std::chrono::steady_clock::time_point signalled;
  // The signal comes while the probe waits. Should the wait not end, a writer comes and goes
  // seconds later, so that the test fails instead of hanging.
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    signalled = std::chrono::steady_clock::now();
    ::kill(::getpid(), SIGTERM);
    for (int i = 0; i < 50 && !ended; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (ended) return;
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) ::close(writer);
  });
  Later([&] { AddFiles({fifo, FixturePath(fxWav)}); });
  const int status = QApplication::exec();
  const auto returned = std::chrono::steady_clock::now();
  ended = true;
  stopper.join();
  std::remove(fifo.c_str());
  EXPECT_EQ(status, SignalExitStatus(SIGTERM));
  EXPECT_LT(returned - signalled, std::chrono::seconds(2)) << "the stop did not end the wait";
  ASSERT_EQ(Drive().RowCount(), 1) << "the files after the FIFO are not probed";
  EXPECT_EQ(Drive().CellText(0, lcStatus), "Error");
  EXPECT_FALSE(Drive().AddFileInProgress);
}

TEST_F(TMainWindowTest, RemoveClearCheckAndUncheck) {
  AddFiles({FixturePath(fxTextAsRm), FixturePath(fxEmpty), FixturePath(fxWav)});
  ASSERT_EQ(Drive().RowCount(), 3);
  Drive().ButtonRemove->click();  // no selection
  EXPECT_EQ(Drive().RowCount(), 3);
  Drive().ListView1->selectRow(1);
  Drive().DeleteSelectedItem1->trigger();
  ASSERT_EQ(Drive().RowCount(), 2);
  EXPECT_EQ(Drive().CellText(0, lcFileName), FixturePath(fxTextAsRm));
  EXPECT_EQ(Drive().CellText(1, lcFileName), FixturePath(fxWav));

  Drive().UncheckAllItems1->trigger();
  EXPECT_FALSE(Drive().RowChecked(0));
  EXPECT_FALSE(Drive().RowChecked(1));
  Drive().CheckAllItems1->trigger();
  EXPECT_TRUE(Drive().RowChecked(0));
  EXPECT_TRUE(Drive().RowChecked(1));

  Drive().SetConversionRunning(true);
  Drive().ClearAllItems1->trigger();
  EXPECT_EQ(Drive().RowCount(), 2);
  Drive().SetConversionRunning(false);
  Drive().ClearAllItems1->trigger();
  EXPECT_EQ(Drive().RowCount(), 0);
}

TEST_F(TMainWindowTest, BrowseSetsTheOutputFolderAndRemembersIt) {
  Drive().ButtonBrowseForFolder->click();  // cancelled
  ASSERT_EQ(FDialogs.BrowseRequests.size(), 1u);
  EXPECT_EQ(FDialogs.BrowseRequests[0].Headline, "Choose the required output directory below :");
  EXPECT_EQ(FDialogs.BrowseRequests[0].FolderName, "Select Output Directory");
  EXPECT_EQ(Drive().EditOutputFolder->text(), "");

  FDialogs.FolderToChoose = "/tmp/vorandel out";
  Drive().ButtonBrowseForFolderClick();
  EXPECT_EQ(Drive().EditOutputFolder->text(), "/tmp/vorandel out");
  FDialogs.FolderToChoose = "";
  Drive().ButtonBrowseForFolderClick();
  ASSERT_EQ(FDialogs.BrowseRequests.size(), 3u);
  EXPECT_EQ(FDialogs.BrowseRequests[2].FolderName, "/tmp/vorandel out");
  EXPECT_EQ(Drive().EditOutputFolder->text(), "/tmp/vorandel out");

  Drive().SetConversionRunning(true);
  Drive().ButtonBrowseForFolderClick();
  EXPECT_EQ(FDialogs.BrowseRequests.size(), 3u);
}

TEST_F(TMainWindowTest, HelpFileAndWebSiteOpenThroughTheShell) {
  // The build puts the help next to this test program, as next to the window's program.
  const TPathFileName help = ProgramFolder() + "help/index.html";
  ASSERT_EQ(HelpFileLocation(ProgramFolder(), HelpFileName), help);
  ASSERT_TRUE(FileExists(help));
  Drive().OpenHelpFile1->trigger();
  Drive().VisitOmbrixWebsite1->trigger();
  EXPECT_EQ(FDialogs.ShellOpened, (TCells{help, MakerWebSite}));
  EXPECT_TRUE(FDialogs.Informations.empty());

  FDialogs.ShellOpenAnswer = false;
  Drive().OpenHelpFile1->trigger();
  EXPECT_EQ(FDialogs.Informations, (TCells{"No program could open the help file:\n" + help}));
}

TEST_F(TMainWindowTest, AboutShowsTheProgramModally) {
  bool shown = false;
  QTimer::singleShot(0, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    shown = modal == Drive().AboutBox;
    if (modal) modal->close();
  });
  Drive().About1->trigger();
  EXPECT_TRUE(shown);
  EXPECT_NE(Drive().AboutBox->findChild<QLabel*>("LabelProgramName")->text().indexOf("Vorandel"),
            -1);
}

TEST_F(TMainWindowTest, ExitEndsTheLoopWithoutClosingTheWindow) {
  struct TCloseCounter : QObject {
    int Closes = 0;
    bool eventFilter(QObject*, QEvent* AEvent) override {
      if (AEvent->type() == QEvent::Close) ++Closes;
      return false;
    }
  } counter;
  Form().installEventFilter(&counter);
  Form().show();
  Later([&] { Drive().Exit1->trigger(); });
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_EQ(counter.Closes, 0);
  EXPECT_TRUE(Form().isVisible());
  Form().removeEventFilter(&counter);
}

TEST(MainWindowStart, MissingLibrariesShowTheMessageAndEndTheProgram) {
  TestApplication();
  TScriptedDialogs dialogs;
  TForm1 form([](TFFEncoder&) { return false; });
  EXPECT_FALSE(form.LibrariesLoaded());
  EXPECT_EQ(dialogs.Informations,
            (TCells{"Some files are missing. Please re-install this software"}));
  EXPECT_NE(form.windowTitle(), "Vorandel");  // the remaining start-up steps were skipped
  // The request to end is already queued: the event loop ends at once with a failure.
  QTimer safetyNet;  // ends a loop that nothing else would end
  safetyNet.callOnTimeout([] { QCoreApplication::exit(99); });
  safetyNet.start(60000);
  EXPECT_EQ(QApplication::exec(), EXIT_FAILURE);
}

}  // namespace
