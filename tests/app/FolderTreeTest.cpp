// SPDX-License-Identifier: GPL-3.0-or-later
// A folder added to the window (its command line, a drop, File > Add Folder) gives its media
// files; with "Keep folder structure" each output goes below the output folder into the folder
// its input was found in, so that equal names in nested folders each get their own output.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "../platform/TestFiles.h"
#include "Fixtures.h"
#include "Unit4.h"
#include "WindowFixture.h"

namespace {

namespace fs = std::filesystem;
using TTexts = std::vector<std::string>;

class TFolderTreeTest : public TWindowFixture {
 protected:
  void SetUp() override {
    TWindowFixture::SetUp();
    FIn = NewScratchFolder("vorandel-tree-in");
    FOut = NewScratchFolder("vorandel-tree-out");
    for (const char* name : {"x.wav", "one/x.wav", "two/x.wav"}) {
      fs::create_directories((FIn / name).parent_path());
      fs::copy_file(FixturePath(fxWav), FIn / name);
    }
    std::ofstream(FIn / "one" / "notes.txt") << "not media";
    Form().show();
    Choose(*Drive().ComboOutputFormat, "MP3 - Mpeg Layer3 Audio (*.mp3)");
    Drive().EditOutputFolder->setText(QString::fromStdString(FOut.string()));
  }
  void TearDown() override {
    TWindowFixture::TearDown();
    std::error_code ignored;
    fs::remove_all(FIn, ignored);
    fs::remove_all(FOut, ignored);
  }
  void ConvertAll() {
    Drive().ButtonConvertClick();
    ASSERT_TRUE(RunEventsUntil([this] { return !FDialogs.Informations.empty(); }));
  }
  fs::path FIn, FOut;
};

TEST_F(TFolderTreeTest, KeptTheTreeGivesEachFileItsOwnFolder) {
  Drive().Form4->CheckBoxKeepFolderTree->setChecked(true);
  Drive().AddStartupFiles({FIn.string()});
  ASSERT_EQ(Drive().RowCount(), 3);
  ConvertAll();
  EXPECT_EQ(FilesBelow(FOut), (TTexts{"one/x.mp3", "two/x.mp3", "x.mp3"}));
}

TEST_F(TFolderTreeTest, WithoutItTheFilesGoIntoTheOutputFolder) {
  // File > Add Folder with the folder chosen.
  FDialogs.FolderToChoose = FIn.string();
  Drive().AddFolder1->trigger();
  ASSERT_EQ(Drive().RowCount(), 3);
  ConvertAll();
  EXPECT_EQ(FilesBelow(FOut), (TTexts{"x-1.mp3", "x-2.mp3", "x.mp3"}));
}

}  // namespace
