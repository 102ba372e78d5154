// SPDX-License-Identifier: GPL-3.0-or-later
// The window's added commands on real widgets offscreen: files and folders dropped onto the
// list, each key and its command, Open Output Folder, and the add-files dialog's folder kept
// with the settings.
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <functional>

#include "Fixtures.h"
#include "LogWindow.h"
#include "RegiMain.h"
#include "SettingsStore.h"
#include "WindowFixture.h"

namespace {

namespace fs = std::filesystem;
using TTexts = std::vector<std::string>;

class TWindowCommandsTest : public TWindowFixture {
 protected:
  void SetUp() override {
    TWindowFixture::SetUp();
    FFolder = NewScratchFolder("vorandel-commands");
  }
  void TearDown() override {
    TWindowFixture::TearDown();
    std::error_code ignored;
    fs::remove_all(FFolder, ignored);
  }

  TTexts FileNames() {
    TTexts names;
    for (int row = 0; row < Drive().RowCount(); ++row)
      names.push_back(Drive().CellText(row, lcFileName));
    return names;
  }
  std::string Copy(TFixture AFixture, const std::string& AName) {
    const fs::path target = FFolder / AName;
    fs::create_directories(target.parent_path());
    fs::copy_file(FixturePath(AFixture), target);
    return target.string();
  }
  // Drags the paths over the list and drops them as a file manager does; whether the drag was
  // accepted, and whether the drop was.
  std::pair<bool, bool> Drop(const TTexts& APaths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& path : APaths)
      urls << QUrl::fromLocalFile(QString::fromStdString(path));
    data.setUrls(urls);
    QWidget* target = Drive().ListView1->viewport();
    const QPoint place = target->rect().center();
    QDragEnterEvent enter(place, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(place), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return {enter.isAccepted(), drop.isAccepted()};
  }
  void ActivateWindow() {
    Form().show();
    Form().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
  }

  fs::path FFolder;
};

TEST_F(TWindowCommandsTest, DroppingTwoFilesAndAFolderAddsTheirMediaFilesInOrder) {
  const std::string song = Copy(fxMp3, "song.mp3");
  const std::string clip = Copy(fxMp4H264Aac, "clip.mp4");
  const std::string inFolder = Copy(fxAviMpeg4Mp3, "folder/b.avi");
  const std::string inner = Copy(fxWav, "folder/sub/a.wav");
  const std::string unreadable = Copy(fxTextAsRm, "folder/a.rm");
  Copy(fxTextAsRm, "folder/notes.txt");
  Form().show();

  EXPECT_EQ(Drop({song, (FFolder / "folder").string(), clip}), std::make_pair(true, true));
  ASSERT_TRUE(RunEventsUntil([this] { return Drive().RowCount() == 5; }, std::chrono::seconds(30)));
  EXPECT_EQ(FileNames(), (TTexts{song, unreadable, inFolder, inner, clip}));
  // Each went through the add flow: probed, checked, its reason when it cannot be read.
  EXPECT_EQ(Drive().CellText(0, lcDuration), "00:00:02");
  EXPECT_EQ(Drive().CellText(2, lcVideoSize), "160x120");
  EXPECT_EQ(Drive().CellText(1, lcStatus), "Error");
  EXPECT_NE(Drive().StatusReason(1), "");
  for (int row = 0; row < 5; ++row) EXPECT_TRUE(Drive().RowChecked(row));
  EXPECT_FALSE(Drive().AddFileInProgress);
  EXPECT_TRUE(FDialogs.OpenRequests.empty());

  // Refused, as Add Files is, while files are added or a batch converts.
  const std::function<void(bool)> busyWays[] = {
      [this](bool ABusy) { Drive().AddFileInProgress = ABusy; },
      [this](bool ABusy) { Drive().SetConversionRunning(ABusy); }};
  for (const auto& busy : busyWays) {
    busy(true);
    EXPECT_EQ(Drop({song}), std::make_pair(false, false));
    EXPECT_FALSE(Drive().DropFiles({song}));
    busy(false);
  }
  // Nothing but media in a dropped folder, nothing at all behind a dropped name: no rows.
  fs::create_directories(FFolder / "empty");
  EXPECT_FALSE(Drive().DropFiles({(FFolder / "empty").string(), (FFolder / "gone").string()}));
  QCoreApplication::processEvents();
  EXPECT_EQ(Drive().RowCount(), 5);
}

TEST_F(TWindowCommandsTest, EachKeyTriggersItsCommand) {
  ActivateWindow();
  QWidget* window = &Form();

  // Ctrl+Return: Convert, which finds no files.
  QTest::keyClick(window, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(FDialogs.Informations, (TTexts{"Please Add Files To Convert!"}));
  // Ctrl+O: Add Files.
  FDialogs.FilesToOpen = {FixturePath(fxWav), FixturePath(fxAviMpeg4Mp3)};
  QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(FDialogs.OpenRequests.size(), 1u);
  ASSERT_EQ(Drive().RowCount(), 2);
  // Delete in the list: Remove of the selected row.
  Drive().ListView1->setFocus();
  Drive().ListView1->selectRow(0);
  QTest::keyClick(Drive().ListView1, Qt::Key_Delete);
  EXPECT_EQ(FileNames(), (TTexts{FixturePath(fxAviMpeg4Mp3)}));
  // F1: the help.
  QTest::keyClick(window, Qt::Key_F1);
  EXPECT_EQ(FDialogs.ShellOpened.size(), 1u);
  // Ctrl+L: the log window.
  QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
  ASSERT_NE(Drive().LogWindow, nullptr);
  EXPECT_TRUE(Drive().LogWindow->isVisible());
  Drive().LogWindow->close();
  ActivateWindow();

  // Esc: Stop, which asks first while a row converts. Delete is locked with the Remove button.
  const fs::path output = FFolder / "out";
  fs::create_directories(output);
  Drive().EditOutputFolder->setText(QString::fromStdString(output.string()));
  Drive().ButtonConvertClick();
  ASSERT_TRUE(Drive().ConversionRunning());
  Drive().ListView1->setFocus();
  Drive().ListView1->selectRow(0);
  QTest::keyClick(Drive().ListView1, Qt::Key_Delete);
  EXPECT_EQ(Drive().RowCount(), 1);
  // A batch locks the menus, and their keys with them.
  QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(FDialogs.OpenRequests.size(), 1u);
  FDialogs.ConfirmAnswer = true;
  QTest::keyClick(window, Qt::Key_Escape);
  EXPECT_EQ(FDialogs.Confirmations, (TTexts{"Stop all conversions?"}));
  EXPECT_TRUE(Drive().StopRequested());
  EXPECT_FALSE(Drive().ConversionRunning());

  // Ctrl+Q: Exit, which ends the event loop.
  QTimer::singleShot(0, [window] { QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier); });
  QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });  // the key was not taken
  EXPECT_EQ(QApplication::exec(), 0);
}

TEST_F(TWindowCommandsTest, OpenOutputFolderAsksTheDesktop) {
  Drive().EditOutputFolder->setText(QString::fromStdString(FFolder.string() + " "));
  Drive().OpenOutputFolder1->trigger();
  EXPECT_EQ(FDialogs.ShellOpened, TTexts{FFolder.string()});
  EXPECT_TRUE(FDialogs.Informations.empty());

  FDialogs.ShellOpenAnswer = false;
  Drive().OpenOutputFolder1->trigger();
  EXPECT_EQ(FDialogs.Informations,
            (TTexts{"The output folder could not be opened:\n" + FFolder.string()}));

  FDialogs.Informations.clear();
  Drive().EditOutputFolder->clear();
  Drive().OpenOutputFolder1->trigger();
  const std::string gone = (FFolder / "gone").string();
  Drive().EditOutputFolder->setText(QString::fromStdString(gone));
  Drive().OpenOutputFolder1->trigger();
  EXPECT_EQ(FDialogs.Informations,
            (TTexts{"Please select an output folder!",
                    "The output folder \"" + gone +
                        "\"\n\rdoes not exist or has been deleted!\n\rPlease choose a new output "
                        "folder."}));
  EXPECT_EQ(FDialogs.ShellOpened.size(), 2u);
  EXPECT_TRUE(FDialogs.BrowseRequests.empty());
}

TEST_F(TWindowCommandsTest, TheAddFilesDialogOpensWhereItWasLastLeftAlsoAfterARestart) {
  Drive().ButtonAddFileClick();
  ASSERT_EQ(FDialogs.OpenRequests.size(), 1u);
  EXPECT_EQ(FDialogs.OpenRequests[0].Folder, "");
  // The user went to a folder and cancelled there.
  FDialogs.FolderLeftIn = FFolder.string();
  Drive().ButtonAddFileClick();
  FDialogs.FolderLeftIn.clear();
  Drive().ButtonAddFileClick();
  EXPECT_EQ(FDialogs.OpenRequests[2].Folder, FFolder.string());

  // Closing saves it with the settings; Exit (a restart without closing) would not.
  EXPECT_TRUE(Form().close());
  Start();
  Drive().ButtonAddFileClick();
  EXPECT_EQ(FDialogs.OpenRequests.back().Folder, FFolder.string());
  // The five settings are untouched by it.
  TSettingsStore store(cRegiKey);
  EXPECT_EQ(store.ReadString("Add Files Folder"), FFolder.string());
  EXPECT_EQ(store.ReadInteger("DropDownItems"), 27);
  EXPECT_EQ(store.ReadInteger("ComboOutputFormat"), 0);
}

}  // namespace
