// Writing a whole file through a temporary file: new and replaced files, the permissions, and
// failures that leave everything as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "ReplaceFile.h"
#include "TempConfigFolder.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const std::string& AFileName) {
  std::ifstream in(AFileName, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Entries(const std::string& AFolder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(AFolder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t Permissions(const std::string& AFileName) {
  struct stat st {};
  ::stat(AFileName.c_str(), &st);
  return st.st_mode & 0777;
}

TEST(ReplaceFile, WritesNewAndReplacesOldFilesWhole) {
  TTempConfigFolder folder;
  const std::string name = folder.Root() + "/run.log";
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(ReplaceFileContents(name, "first\n"));
  EXPECT_EQ(Read(name), "first\n");
  EXPECT_EQ(Permissions(name), 0644u);
  ASSERT_TRUE(ReplaceFileContents(name, std::string(100000, 'x'), 0600));
  EXPECT_EQ(Read(name), std::string(100000, 'x'));
  EXPECT_EQ(Permissions(name), 0600u);
  ::umask(mask);
  EXPECT_EQ(Entries(folder.Root()), std::vector<std::string>{"run.log"});
}

TEST(ReplaceFile, AFailureLeavesEverythingAsItWas) {
  TTempConfigFolder folder;
  // The name is a folder: the rename fails and the temporary file goes again.
  const std::string taken = folder.Root() + "/taken";
  fs::create_directories(taken + "/inside");
  EXPECT_FALSE(ReplaceFileContents(taken, "text"));
  EXPECT_EQ(Entries(folder.Root()), std::vector<std::string>{"taken"});
  EXPECT_EQ(Entries(taken), std::vector<std::string>{"inside"});
  // No folder of that name.
  EXPECT_FALSE(ReplaceFileContents(folder.Root() + "/none/file", "text"));
  EXPECT_FALSE(ReplaceFileContents("", "text"));
  EXPECT_FALSE(ReplaceFileContents(folder.Root() + "/", "text"));
}

}  // namespace
