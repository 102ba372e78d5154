// SPDX-License-Identifier: GPL-3.0-or-later
// Safe writing of whole files: what happens to the names already there, permissions, failures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string_view>

#include "SafeOutput.h"
#include "TempConfigFolder.h"
#include "TestFiles.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file into a string through its stream buffer; a file that cannot be opened comes
// back empty, so a missing file fails the content checks rather than throwing.
std::string Content(const fs::path& APath) {
  std::ifstream in(APath);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The folder name carries the process id, and it is removed and made again first, so runs of the
// test do not meet each other's leftovers.
TEST(WriteFileSafely, TheNameIsTakenOnlyWhenFreeOrWhenAskedAndNeverThroughALink) {
  const fs::path folder =
      fs::path(::testing::TempDir()) / ("output-file-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string bytes = "new\n";
  // Each case names an entry in the folder, whether overwriting is allowed, and whether the write
  // must succeed: "missing/free" has no parent folder, so it fails even though the name is free.
  const struct {
    const char* Name;
    bool Overwrite;
    bool Written;
  } cases[] = {
      {"free", false, true},      {"taken", false, false},        {"taken", true, true},
      {"dangling", false, false}, {"dangling", true, true},       {"link", false, false},
      {"link", true, true},       {"missing/free", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + (c.Overwrite ? " overwrite" : ""));
    // Every case starts from the same scene: "taken" and "target" as plain files, "link" pointing
    // at "target", and "dangling" pointing at "nowhere", which does not exist.
    for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
    std::ofstream(folder / "taken") << "taken\n";
    std::ofstream(folder / "target") << "target\n";
    fs::create_symlink(folder / "target", folder / "link");
    fs::create_symlink(folder / "nowhere", folder / "dangling");
    const fs::path name = folder / c.Name;
    std::string error;
    EXPECT_EQ(WriteFileSafely(name.string(), bytes, c.Overwrite, error), c.Written) << error;
    if (c.Written) {
      EXPECT_EQ(Content(name), "new\n");
      // When a link is written over, the link itself becomes a regular file, and "target" keeps
      // its old text, as checked below.
      EXPECT_FALSE(fs::is_symlink(name)) << "the link itself is replaced";
    } else {
      // rfind with start 0 is a starts-with test: the error must begin with the full path followed
      // by ": ".
      EXPECT_EQ(error.rfind(name.string() + ": ", 0), 0u) << error;
    }
    // Nothing else changed, and no temporary file is left.
    EXPECT_EQ(Content(folder / "target"), "target\n");
    // Writing over "dangling" must not create the file that the link points at.
    EXPECT_FALSE(fs::exists(folder / "nowhere"));
    // "taken" is skipped because one case is allowed to overwrite it.
    if (std::string(c.Name) != "taken") {
      EXPECT_EQ(Content(folder / "taken"), "taken\n");
    }
    // The listing must hold exactly the fixtures, plus "free" when that case created it; a
    // temporary file left behind would add a name and fail here.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.insert(entry.path().filename().string());
    std::set<std::string> expected{"taken", "target", "link", "dangling"};
    if (std::string(c.Name) == "free") expected.insert("free");
    EXPECT_EQ(names, expected);
  }
  fs::remove_all(folder);
}

// Replaces the file's contents as the settings store and the log window do.
bool Replace(const std::string& AFileName, std::string_view AData, unsigned APermissions = 0666) {
  std::string error;
  return WriteFileSafely(AFileName, AData, true, error, APermissions);
}

// Keeps only the permission bits; if stat fails, the zeroed struct gives 0.
mode_t Permissions(const std::string& AFileName) {
  struct stat st {};
  ::stat(AFileName.c_str(), &st);
  return st.st_mode & 0777;
}

TEST(WriteFileSafely, WritesNewAndReplacesOldFilesWhole) {
  TTempConfigFolder folder;
  const std::string name = folder.Root() + "/run.log";
  // With umask 022 the default request of 0666 becomes 0644; the old mask is saved so it can be
  // restored afterwards.
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(Replace(name, "first\n"));
  EXPECT_EQ(FileBytes(name), "first\n");
  EXPECT_EQ(Permissions(name), 0644u);
  // The 100000-byte replacement checks two things: the whole content arrives, and an explicit 0600
  // applies even though the file already exists.
  ASSERT_TRUE(Replace(name, std::string(100000, 'x'), 0600));
  EXPECT_EQ(FileBytes(name), std::string(100000, 'x'));
  EXPECT_EQ(Permissions(name), 0600u);
  ::umask(mask);
  // Only the written file remains, so no temporary file survived either write.
  EXPECT_EQ(FolderEntries(folder.Root()), std::vector<std::string>{"run.log"});
}

TEST(WriteFileSafely, AFailureLeavesEverythingAsItWas) {
  TTempConfigFolder folder;
  // The name is a folder: the rename fails and the temporary file goes again.
  const std::string taken = folder.Root() + "/taken";
  // A non-empty folder cannot be replaced by a file, so the rename step fails.
  fs::create_directories(taken + "/inside");
  EXPECT_FALSE(Replace(taken, "text"));
  EXPECT_EQ(FolderEntries(folder.Root()), std::vector<std::string>{"taken"});
  EXPECT_EQ(FolderEntries(taken), std::vector<std::string>{"inside"});
  // No folder of that name.
  EXPECT_FALSE(Replace(folder.Root() + "/none/file", "text"));
  // An empty name fails, and so does a name ending in a slash, which names a folder rather than a
  // file.
  EXPECT_FALSE(Replace("", "text"));
  EXPECT_FALSE(Replace(folder.Root() + "/", "text"));
}

}  // namespace
