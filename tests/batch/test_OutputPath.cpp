// SPDX-License-Identifier: GPL-3.0-or-later
// Output paths of list rows: the folder, the name from the input and the free "-N" names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "OutputPath.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder, removed with everything in it at the end.
class TTempFolder {
 public:
  TTempFolder() {
    std::string pattern = (fs::temp_directory_path() / "vorandel-outpath-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    FPath = pattern;
  }
  ~TTempFolder() {
    std::error_code error;
    fs::remove_all(FPath, error);
  }
  std::string Path() const { return FPath; }
  std::string Touch(const std::string& AName) const {
    const std::string path = FPath + "/" + AName;
    std::ofstream(path) << "x";
    return path;
  }

 private:
  std::string FPath;
};

TEST(ChangeFileExt, ReplacesTheFileNamesExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/in/clip.rm", "/in/clip.mp4"},  {"/in/clip", "/in/clip.mp4"},
      {"/in.d/clip", "/in.d/clip.mp4"}, {"/in/clip.tar.gz", "/in/clip.tar.mp4"},
      {"clip.rmvb", "clip.mp4"},        {"/in/clip.", "/in/clip.mp4"},
  };
  for (const auto& [path, changed] : cases) EXPECT_EQ(ChangeFileExt(path, ".mp4"), changed) << path;
}

TEST(MakeUniqueOutputName, FirstFreeNumberedName) {
  struct TCase {
    std::vector<const char*> Present;
    const char* Expected;
  };
  const TCase cases[] = {
      {{}, "clip.mp4"},
      {{"clip.rm"}, "clip.mp4"},  // only the output extension counts
      {{"clip.mp4"}, "clip-1.mp4"},
      {{"clip.mp4", "clip-1.mp4"}, "clip-2.mp4"},
      {{"clip.mp4", "clip-2.mp4"}, "clip-1.mp4"},
      {{"clip-1.mp4"}, "clip.mp4"},
  };
  for (const TCase& c : cases) {
    TTempFolder folder;
    for (const char* name : c.Present) folder.Touch(name);
    EXPECT_EQ(MakeUniqueOutputName(folder.Path() + "/clip.rm", ".mp4"),
              folder.Path() + "/" + c.Expected)
        << c.Expected;
  }
}

TEST(MakeUniqueOutputName, ALinkCountsAsItIs) {
  TTempFolder folder;
  fs::create_symlink(folder.Touch("real.mp4"), folder.Path() + "/clip.mp4");
  fs::create_symlink(folder.Path() + "/missing.mp4", folder.Path() + "/clip-1.mp4");
  // clip.mp4 leads to a file; the dangling clip-1.mp4 leads nowhere, and writing there would
  // create a file elsewhere: both names are taken.
  EXPECT_EQ(MakeUniqueOutputName(folder.Path() + "/clip.rm", ".mp4"),
            folder.Path() + "/clip-2.mp4");
}

TEST(OutputPathOf, FolderInputNameAndOverwrite) {
  TTempFolder folder;
  folder.Touch("clip.mp4");
  folder.Touch("clip-1.mp4");
  const std::string out = folder.Path();
  EXPECT_EQ(OutputPathOf(out, "/in/clip.rm", ".mp4", false), out + "/clip-2.mp4");
  EXPECT_EQ(OutputPathOf(out, "/in/clip.rm", ".mp4", true), out + "/clip.mp4");
  EXPECT_EQ(OutputPathOf(out, "/in/clip.rm", ".mpg", false), out + "/clip.mpg");
  EXPECT_EQ(OutputPathOf(out + "/", "/in/clip.rm", ".mp4", true), out + "//clip.mp4");
  EXPECT_EQ(OutputPathOf(out, "/in.x/clip", ".ogg", true), out + "/clip.ogg");
}

// A row's name among the batch's own outputs: overwriting replaces a name the batch did not
// write; otherwise, or when the batch wrote it, the engine takes a free name none of the batch's
// (SafeOutput's tests); a file an earlier run of the input left unfinished is replaced.
TEST(RowOutputName, NeverABatchsOwnOutput) {
  struct TCase {
    const char* What;
    std::vector<const char*> Reserved;  // the batch's outputs
    bool Overwrite;
    const char* OwnEarlier;
    const char* Name;
    TOutputPolicy Policy;
  };
  const TCase cases[] = {
      {"not overwriting", {}, false, "", "clip.mp4", opFreeName},
      {"overwriting", {}, true, "", "clip.mp4", opReplace},
      {"overwriting the batch's own", {"clip.mp4"}, true, "", "clip.mp4", opFreeName},
      {"a doubled delimiter is the same name", {"/clip.mp4"}, true, "", "clip.mp4", opFreeName},
      {"another of the batch's", {"clip-1.mp4"}, true, "", "clip.mp4", opReplace},
      {"an earlier run's own file", {}, false, "clip-1.mp4", "clip-1.mp4", opReplace},
      {"an earlier run's own file the batch wrote since",
       {"clip.mp4"},
       false,
       "clip.mp4",
       "clip.mp4",
       opFreeName},
  };
  const std::string out = "/out";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<TPathFileName> reserved;
    for (const char* name : c.Reserved) reserved.push_back(out + "/" + name);
    const std::string own = *c.OwnEarlier ? out + "/" + c.OwnEarlier : "";
    EXPECT_EQ(RowOutputName(out + "/clip.mp4", c.Overwrite, reserved, own),
              (TOutputName{out + "/" + c.Name, c.Policy}));
  }
}

}  // namespace
