// SPDX-License-Identifier: GPL-3.0-or-later
// The files a batch adds for the paths it is given: files as they are, the media files of folders
// in name order, inner folders included, each with its folder below the added one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "AddedFiles.h"

namespace {

namespace fs = std::filesystem;

class TAddedFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FRoot = fs::temp_directory_path() / ("vorandel-drop-" + std::to_string(::getpid()));
    fs::remove_all(FRoot);
    fs::create_directories(FRoot);
  }
  void TearDown() override { fs::remove_all(FRoot); }

  std::string Make(const std::string& AName) {
    const fs::path path = FRoot / AName;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
    return path.string();
  }

  fs::path FRoot;
};

TEST_F(TAddedFilesTest, FoldersGiveTheirMediaFilesInNameOrder) {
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

  const std::string clips = (FRoot / "clips").string();
  const std::vector<TAddedFile> want{{song, ""}, {a, ""},         {inner, "a2"},
                                     {b, ""},    {deeper, "z/y"}, {loose, ""}};
  // A folder named with a trailing delimiter is the same folder.
  for (const std::string& folder : {clips, clips + "/"})
    EXPECT_EQ(AddedMediaFiles({song, folder, loose, (FRoot / "missing.avi").string(),
                               (FRoot / "empty").string()}),
              want)
        << folder;
}

// Folders of a tree with files of equal names: each file keeps its own folder.
TEST_F(TAddedFilesTest, EqualNamesInATreeKeepTheirFolders) {
  const std::string top = Make("tree/x.avi");
  const std::string one = Make("tree/one/x.avi");
  const std::string two = Make("tree/two/x.avi");
  const std::string deep = Make("tree/two/three/x.avi");
  EXPECT_EQ(AddedMediaFiles({(FRoot / "tree").string(), one}),
            (std::vector<TAddedFile>{
                {one, "one"}, {deep, "two/three"}, {two, "two"}, {top, ""}, {one, ""}}));
}

TEST_F(TAddedFilesTest, MediaNamesFollowTheOpenDialogsFilter) {
  for (const char* name : {"a.avi", "B.MKV", "c.rm", "d.Mp3", "e.vob", "f.aiff", "g.dif"})
    EXPECT_TRUE(IsMediaFileName(name)) << name;
  for (const char* name : {"a.txt", "b", "c.avi.part", ".avi", "d.jpeg"})
    EXPECT_FALSE(IsMediaFileName(name)) << name;
}

}  // namespace
