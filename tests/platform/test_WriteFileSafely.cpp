// Safe writing of a whole output file: what happens to the names already there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "SafeOutput.h"

namespace {

namespace fs = std::filesystem;

std::string Content(const fs::path& APath) {
  std::ifstream in(APath);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(WriteFileSafely, TheNameIsTakenOnlyWhenFreeOrWhenAskedAndNeverThroughALink) {
  const fs::path folder =
      fs::path(::testing::TempDir()) / ("output-file-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::vector<std::uint8_t> bytes{'n', 'e', 'w', '\n'};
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
      EXPECT_FALSE(fs::is_symlink(name)) << "the link itself is replaced";
    } else {
      EXPECT_EQ(error.rfind(name.string() + ": ", 0), 0u) << error;
    }
    // Nothing else changed, and no temporary file is left.
    EXPECT_EQ(Content(folder / "target"), "target\n");
    EXPECT_FALSE(fs::exists(folder / "nowhere"));
    if (std::string(c.Name) != "taken") {
      EXPECT_EQ(Content(folder / "taken"), "taken\n");
    }
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.insert(entry.path().filename().string());
    std::set<std::string> expected{"taken", "target", "link", "dangling"};
    if (std::string(c.Name) == "free") expected.insert("free");
    EXPECT_EQ(names, expected);
  }
  fs::remove_all(folder);
}

}  // namespace
