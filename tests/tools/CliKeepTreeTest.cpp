// SPDX-License-Identifier: GPL-3.0-or-later
// "vorandel-cli convert --preset" given a folder: its media files are converted, and with
// --keep-tree each output goes below the output folder into the folder its input was found in,
// so that files of equal names in nested folders each get their own output, with no "-N" name.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../platform/TestFiles.h"
#include "CliFacts.h"
#include "CliRun.h"
#include "Fixtures.h"

namespace {

namespace fs = std::filesystem;

class CliKeepTree : public CliPresetConvert {
 protected:
  void SetUp() override {
    CliPresetConvert::SetUp();
    FIn = FFolder + "in";
    for (const char* name : {"x.wav", "one/x.wav", "two/x.wav", "two/three/x.wav"}) {
      fs::create_directories(fs::path(FIn + "/" + name).parent_path());
      fs::copy_file(FixturePath(fxWav), FIn + "/" + name);
    }
    std::ofstream(FIn + "/one/notes.txt") << "not media";
  }
  TRun ConvertInto(const std::string& AOutput, const std::string& AOptions) {
    fs::create_directories(AOutput);
    return RunCli("convert --preset mp3 " + AOptions + " -o " + Quoted(AOutput) + " " +
                  Quoted(FIn));
  }
  std::string FIn;
};

TEST_F(CliKeepTree, NestedFoldersWithEqualNamesEachGetTheirOwnOutput) {
  const std::string out = FFolder + "out";
  const TRun run = ConvertInto(out, "--keep-tree");
  ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
  EXPECT_EQ(FilesBelow(out),
            (std::vector<std::string>{"one/x.mp3", "two/three/x.mp3", "two/x.mp3", "x.mp3"}));
  // Run again passing over what is there: each output is found in its own folder.
  const TRun again = ConvertInto(out, "--keep-tree --if-exists=skip");
  EXPECT_EQ(again.Status, 0) << again.Err;
  EXPECT_EQ(std::count(again.Out.begin(), again.Out.end(), '\n'), 4) << again.Out;
  EXPECT_EQ(again.Out.find("Done"), std::string::npos) << again.Out;
  for (const char* output : {"/one/x.mp3: Skipped", "/two/x.mp3: Skipped", "/three/x.mp3: Skipped"})
    EXPECT_NE(again.Out.find(output), std::string::npos) << output << "\n" << again.Out;
  EXPECT_EQ(FilesBelow(out).size(), 4u);
}

// Without --keep-tree the folder's files all go into the output folder, each with a free name.
TEST_F(CliKeepTree, WithoutItTheFilesOfAFolderGoIntoTheOutputFolder) {
  const std::string out = FFolder + "flat";
  const TRun run = ConvertInto(out, "");
  ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
  EXPECT_EQ(FilesBelow(out), (std::vector<std::string>{"x-1.mp3", "x-2.mp3", "x-3.mp3", "x.mp3"}));
}

}  // namespace
