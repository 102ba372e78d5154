// SPDX-License-Identifier: GPL-3.0-or-later
// The window with the real Qt dialogs and the real desktop opener, driven by their inputs as a
// user drives them: the output folder dialog, two windows saving their settings, the help when
// the opener fails after it started, and a file name whose bytes are not UTF-8.
#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "AppTexts.h"
#include "Fixtures.h"
#include "HelpFile.h"
#include "PathText.h"
#include "QtDialogs.h"
#include "RegiMain.h"
#include "SettingsStore.h"
#include "Unit4.h"
#include "WindowFixture.h"

namespace {

namespace fs = std::filesystem;
using TTexts = std::vector<std::string>;

// Answers the modal dialogs as a user does, while the test waits for them: a file dialog by
// OnFileDialog, a message box by noting its text and pressing OK.
class TModalAnswers {
 public:
  TModalAnswers() {
    TestApplication();  // the timer needs it
    FTimer.setInterval(20);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Answer(); });
    FTimer.start();
  }

  std::function<void(QFileDialog&)> OnFileDialog;
  TTexts Messages;
  int FileDialogs = 0;

 private:
  void Answer() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == FAnswering) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      Messages.push_back(box->text().toStdString());
      box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
    } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
      if (dialog == FAnswered) {
        // Still open after its answer: it did not take it, and would be answered again forever.
        ADD_FAILURE() << "the file dialog did not take its answer";
        dialog->reject();
        return;
      }
      ++FileDialogs;
      FAnswered = dialog;
      FAnswering = dialog;
      // Answered in a call of its own: a timer never fires within its own call, and the answer
      // may wait in a dialog it opens (a message box) that the timer must answer.
      QTimer::singleShot(0, dialog, [this, dialog] {
        if (OnFileDialog)
          OnFileDialog(*dialog);
        else
          dialog->reject();
        FAnswering = nullptr;
      });
    }
  }

  QTimer FTimer;
  QPointer<QWidget> FAnswering;     // a dialog being answered (its answer may open another one)
  QPointer<QFileDialog> FAnswered;  // the last file dialog answered, while it exists
};

// The name field of a Qt file dialog.
QLineEdit& NameField(QFileDialog& ADialog) {
  auto* field = ADialog.findChild<QLineEdit*>("fileNameEdit");
  EXPECT_NE(field, nullptr);
  return *field;
}

// Types AName into the dialog's name field and presses Return.
void TypeName(QFileDialog& ADialog, const QString& AName) {
  QLineEdit& field = NameField(ADialog);
  field.setText(AName);
  QTest::keyClick(&field, Qt::Key_Return);
}

class TRealDialogsTest : public TWindowFixture {
 protected:
  void SetUp() override {
    // File > Exit in an earlier test asked the application's loop to end while none ran; until
    // that loop runs once, every dialog's loop ends at once. Running it once clears that.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    TWindowFixture::SetUp();
    FScratch = NewScratchFolder("vorandel-real-dialogs");
    SetDialogs(&FReal);
  }
  void TearDown() override {
    SetDialogs(&FDialogs);
    TWindowFixture::TearDown();
    std::error_code ignored;
    fs::remove_all(FScratch, ignored);
  }

  TQtDialogs FReal;
  TModalAnswers FModals;
  fs::path FScratch;
};

// The folder dialog opens with its name field empty (the text the folder name has before the
// first choice names no folder) and takes the folder typed into it; the next time it opens in
// that folder.
TEST_F(TRealDialogsTest, TheOutputFolderDialogStartsWithAnEmptyNameField) {
  const fs::path chosen = FScratch / "out";
  fs::create_directories(chosen);
  std::optional<QString> typedAtFirst;
  FModals.OnFileDialog = [&](QFileDialog& ADialog) {
    typedAtFirst = NameField(ADialog).text();
    TypeName(ADialog, QString::fromStdString(chosen.string()));
  };
  Drive().ButtonBrowseForFolder->click();
  ASSERT_TRUE(typedAtFirst.has_value());
  EXPECT_EQ(*typedAtFirst, "");
  EXPECT_EQ(Drive().EditOutputFolder->text().toStdString(), chosen.string());

  QString shownFolder;
  FModals.OnFileDialog = [&](QFileDialog& ADialog) {
    typedAtFirst = NameField(ADialog).text();
    shownFolder = ADialog.directory().absolutePath();
    ADialog.reject();
  };
  Drive().ButtonBrowseForFolder->click();
  EXPECT_EQ(shownFolder.toStdString(), chosen.string());
  EXPECT_EQ(Drive().EditOutputFolder->text().toStdString(), chosen.string());
  EXPECT_EQ(FModals.FileDialogs, 2);
  EXPECT_TRUE(FModals.Messages.empty());
}

// Two windows of the program at once: the one that changed nothing, closed last, keeps the
// output folder the other one chose and saved.
TEST_F(TRealDialogsTest, AWindowThatChangedNothingKeepsWhatAnotherSaved) {
  TForm1 second;
  ASSERT_TRUE(second.LibrariesLoaded());
  TForm1Driver secondDriver(second);
  Form().show();
  second.show();
  const fs::path chosen = FScratch / "chosen";
  fs::create_directories(chosen);
  FModals.OnFileDialog = [&](QFileDialog& ADialog) {
    TypeName(ADialog, QString::fromStdString(chosen.string()));
  };
  Drive().ButtonBrowseForFolder->click();
  Drive().Form4->SpinFilesAtOnce->setValue(3);
  EXPECT_TRUE(Form().close());
  EXPECT_EQ(TSettingsStore(cRegiKey).ReadString("Output Folder"), chosen.string());

  // The second window changes only the overwrite choice.
  secondDriver.Form4->CheckBoxOverWrite->setChecked(true);
  EXPECT_TRUE(second.close());
  const TSettingsStore stored(cRegiKey);
  EXPECT_EQ(stored.ReadString("Output Folder"), chosen.string());
  EXPECT_EQ(stored.ReadInteger("Files At Once"), 3);
  EXPECT_EQ(stored.ReadInteger("Overwrite"), 1);

  Start();
  EXPECT_EQ(Drive().EditOutputFolder->text().toStdString(), chosen.string());
  EXPECT_TRUE(Drive().Form4->CheckBoxOverWrite->isChecked());
}

// Help > Open Help File with an opener that starts and then fails (no program for the file):
// the window goes on at once, and tells where the help is when the opener has failed.
TEST_F(TRealDialogsTest, TheHelpIsNamedWhenTheOpenerFailsAfterItStarted) {
  const TPathFileName help = HelpFileLocation(ProgramFolder(), HelpFileName);
  ASSERT_TRUE(FileExists(help));
  // An xdg-open of our own first in PATH: it notes its argument, then ends as the script says.
  const fs::path bin = FScratch / "bin";
  fs::create_directories(bin);
  const fs::path opener = bin / "xdg-open";
  const fs::path asked = FScratch / "asked";
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
  const struct {
    const char* Exit;
    TTexts Messages;
  } cases[] = {
      {"sleep 0.3; exit 3", {"No program could open the help file:\n" + help}},
      {"exit 0", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Exit);
    fs::remove(asked);
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << asked.string() << "'\n"
                          << c.Exit << "\n";
    fs::permissions(opener, fs::perms::owner_all);
    FModals.Messages.clear();
    Drive().OpenHelpFile1->trigger();
    EXPECT_TRUE(FModals.Messages.empty()) << "the window waited for the opener";
    ASSERT_TRUE(RunEventsUntil([&] { return fs::exists(asked); }, std::chrono::seconds(20)));
    // The opener ends within its 0.3 s; the window looks at it every 0.2 s.
    RunEventsUntil([&] { return !FModals.Messages.empty(); },
                   c.Messages.empty() ? std::chrono::seconds(1) : std::chrono::seconds(10));
    EXPECT_EQ(FModals.Messages, c.Messages);
    std::ifstream in(asked);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), help);
  }
  // No opener at all: told at once.
  ::setenv("PATH", FScratch.c_str(), 1);
  FModals.Messages.clear();
  Drive().OpenHelpFile1->trigger();
  ::setenv("PATH", oldPath.c_str(), 1);
  RunEventsUntil([&] { return !FModals.Messages.empty(); }, std::chrono::seconds(3));
  EXPECT_EQ(FModals.Messages, (TTexts{"No program could open the help file:\n" + help}));
}

// A file whose name is not UTF-8 (Latin-1 "café.avi"): chosen in the open dialog, where Qt shows
// it with U+FFFD, or named on the command line, it is probed and converted under its own bytes.
TEST_F(TRealDialogsTest, AFileNameThatIsNotUtf8IsProbedAndConverted) {
  const fs::path inputs = FScratch / "in";
  const fs::path output = FScratch / "out";
  fs::create_directories(inputs);
  fs::create_directories(output);
  const std::string latin1 = "caf\xe9.avi";
  const TPathFileName input = (inputs / latin1).string();
  fs::copy_file(FixturePath(fxAviMpeg4Mp3), input);
  Form().show();
  Choose(*Drive().ComboOutputFormat, "AVI - Audio Video Interleave (*.avi)");
  SetPathText(*Drive().EditOutputFolder, output.string());

  FModals.OnFileDialog = [&](QFileDialog& ADialog) {
    TypeName(ADialog, PathToQ(input));  // as Qt shows it: U+FFFD for the byte 0xE9
  };
  Drive().ButtonAddFileClick();
  ASSERT_EQ(Drive().RowCount(), 1);
  EXPECT_EQ(Drive().CellText(0, lcFileName), input);
  EXPECT_EQ(Drive().CellText(0, lcStatus), "");
  EXPECT_EQ(Drive().CellText(0, lcVideoSize), "160x120");
  EXPECT_TRUE(FModals.Messages.empty()) << FModals.Messages.front();
  // The same name from the command line.
  Drive().AddStartupFiles({input});
  ASSERT_EQ(Drive().RowCount(), 2);
  EXPECT_EQ(Drive().CellText(1, lcFileName), input);

  Drive().ButtonConvertClick();
  ASSERT_TRUE(RunEventsUntil([&] { return !FModals.Messages.empty(); }));
  EXPECT_EQ(FModals.Messages, (TTexts{"All Conversions Completed"}));
  EXPECT_EQ(Drive().CellText(0, lcStatus), "Done") << Drive().StatusReason(0);
  EXPECT_EQ(Drive().CellText(1, lcStatus), "Done") << Drive().StatusReason(1);
  TTexts written;
  for (const fs::directory_entry& entry : fs::directory_iterator(output))
    written.push_back(entry.path().filename().string());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (TTexts{"caf\xe9-1.avi", latin1}));
}

}  // namespace
