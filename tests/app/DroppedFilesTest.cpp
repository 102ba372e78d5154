// SPDX-License-Identifier: GPL-3.0-or-later
// The files a drop onto the list adds: files as dropped, the media files of folders in name
// order, inner folders included.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "DroppedFiles.h"

namespace {

namespace fs = std::filesystem;

class TDroppedFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel runs apart, and leftovers from an earlier run with the same id
    // are cleared first.
    FRoot = fs::temp_directory_path() / ("vorandel-drop-" + std::to_string(::getpid()));
    fs::remove_all(FRoot);
    fs::create_directories(FRoot);
  }
  void TearDown() override { fs::remove_all(FRoot); }

  // Writes a one-byte file, creates its parent folders, and returns the file's full path.
  std::string Make(const std::string& AName) {
    const fs::path path = FRoot / AName;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
    return path.string();
  }

  fs::path FRoot;
};

TEST_F(TDroppedFilesTest, FoldersGiveTheirMediaFilesInNameOrder) {
  const std::string b = Make("clips/b.MP4");
  const std::string a = Make("clips/a.avi");
  const std::string inner = Make("clips/a2/c.mkv");
  const std::string deeper = Make("clips/z/y/d.rmvb");
  Make("clips/notes.txt");
  Make("clips/a2/cover.png");
  Make("clips/noextension");
  const std::string loose = Make("loose.txt");  // dropped by itself: the probe decides
  const std::string song = Make("song.mp3");
  fs::create_directories(FRoot / "empty");

  // Dropped entries keep their order, and the folder expands in place to a.avi, a2/c.mkv, b.MP4,
  // z/y/d.rmvb, skipping non-media files. The missing file and the empty folder add nothing.
  EXPECT_EQ(DroppedMediaFiles({song, (FRoot / "clips").string(), loose,
                               (FRoot / "missing.avi").string(), (FRoot / "empty").string()}),
            (std::vector<TPathFileName>{song, a, inner, b, deeper, loose}));
}

TEST_F(TDroppedFilesTest, MediaNamesFollowTheOpenDialogsFilter) {
  for (const char* name : {"a.avi", "B.MKV", "c.rm", "d.Mp3", "e.vob", "f.aiff", "g.dif"})
    EXPECT_TRUE(IsMediaFileName(name)) << name;
  // ".avi" and "c.avi.part" fail because the extension must end the name and follow a base name.
  for (const char* name : {"a.txt", "b", "c.avi.part", ".avi", "d.jpeg"})
    EXPECT_FALSE(IsMediaFileName(name)) << name;
}

}  // namespace
