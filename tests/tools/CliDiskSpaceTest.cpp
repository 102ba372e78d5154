// SPDX-License-Identifier: GPL-3.0-or-later
// A full disk, on a small tmpfs of a mount namespace of its own: the first input whose output
// will not fit fails with the free space in its reason and the batch stops there, an existing
// file is untouched, and a write that runs out of space leaves nothing under the final name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CliFacts.h"
#include "CliRun.h"
#include "Fixtures.h"

namespace {

namespace fs = std::filesystem;

class CliDiskSpace : public CliPresetConvert {
 protected:
  void SetUp() override {
    CliPresetConvert::SetUp();
    // An unprivileged user may mount a tmpfs in a user and mount namespace of its own.
    if (std::system("unshare -rm true >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "unshare -rm cannot make a mount namespace here: no small disk to fill";
    FDisk = FFolder + "disk";
    fs::create_directories(FDisk);
  }
  // Runs the shell commands with FDisk a tmpfs of ASize (as "2m"); then prints, after a line
  // "--", each entry of it as "NAME SIZE".
  TRun OnSmallDisk(const std::string& ASize, const std::string& ACommands) {
    const std::string script = FFolder + "script.sh";
    std::ofstream(script) << "mount -t tmpfs -o size=" << ASize << " tmpfs " << Quoted(FDisk)
                          << " || exit 99\n"
                          << ACommands << "\nstatus=$?\necho --\ncd " << Quoted(FDisk)
                          << " || exit 98\nfor f in .* *; do [ -f \"$f\" ] && stat -c \"%n %s\" "
                             "\"$f\"; done\nexit $status\n";
    return RunProgram("unshare", "-rm sh " + Quoted(script));
  }
  std::string Cli() const { return Quoted(VORANDEL_CLI); }
  // The entries listed after "--".
  static std::vector<std::string> Entries(const std::string& AOut) {
    const std::vector<std::string> lines = Lines(AOut);
    std::vector<std::string> entries;
    bool listing = false;
    for (const std::string& line : lines) {
      if (listing) entries.push_back(line);
      listing = listing || line == "--";
    }
    return entries;
  }

  std::string FDisk;
};

TEST_F(CliDiskSpace, TheFirstInputThatDoesNotFitStopsTheBatch) {
  const std::string in = FFolder + "in/";
  fs::create_directories(in);
  ASSERT_EQ(MakeGeneratedAvi(in + "long.avi", 60).Status, 0);
  const std::string wav = FixturePath(fxWav);
  const TRun run =
      OnSmallDisk("2m", "printf mine > " + Quoted(FDisk + "/long.mp4") + " && " + Cli() +
                            " convert --preset mp4 --progress json -o " + Quoted(FDisk) + " " +
                            Quoted(in + "long.avi") + " " + Quoted(wav));
  ASSERT_NE(run.Status, 99) << "the tmpfs was not mounted: " << run.Err;
  EXPECT_EQ(run.Status, 1) << run.Err;
  const std::vector<std::string> lines = Lines(run.Out);
  ASSERT_GE(lines.size(), 2u) << run.Out;
  EXPECT_NE(lines[0].find("\"status\":\"Fail\""), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("\"kind\":\"no-space\""), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("\"reason\":\"Not enough free space in " + FDisk + " (1 MB free, about "),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find("\"status\":\"Abort\""), std::string::npos)
      << "the next input is not started: " << lines[1];
  EXPECT_EQ(Entries(run.Out), std::vector<std::string>{"long.mp4 4"}) << "untouched, nothing else";
}

TEST_F(CliDiskSpace, AWriteThatRunsOutOfSpaceLeavesNothing) {
  // The option text asks for no bit rate the free space could be compared with.
  const TRun run =
      OnSmallDisk("1m", Cli() +
                            " convert --progress json --log-level quiet --input-options f=lavfi -i "
                            "testsrc=duration=60:size=320x240 --options vcodec=mpeg4 " +
                            Quoted(FDisk + "/big.avi"));
  ASSERT_NE(run.Status, 99) << "the tmpfs was not mounted: " << run.Err;
  EXPECT_EQ(run.Status, 1) << run.Err;
  const std::vector<std::string> lines = Lines(run.Out);
  ASSERT_FALSE(lines.empty());
  const std::string result = lines[lines.size() - 2];
  EXPECT_NE(result.find("\"kind\":\"no-space\""), std::string::npos) << result;
  EXPECT_NE(result.find("\"reason\":\"Not enough free space in " + FDisk + " ("), std::string::npos)
      << result;
  EXPECT_TRUE(Entries(run.Out).empty()) << run.Out;
}

}  // namespace
