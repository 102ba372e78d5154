// SPDX-License-Identifier: GPL-3.0-or-later
// vorandel-cli's outputs where the file system is not as the program left it: links and devices
// at the output's name, another writer of the same name in another PID namespace, the output's
// folder renamed while converting, names at the length limits.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../platform/LoopDevice.h"
#include "../platform/TestFiles.h"
#include "CliFacts.h"
#include "CliRun.h"
#include "Fixtures.h"

namespace {

namespace fs = std::filesystem;

// Ten minutes of generated video in option text: a conversion still running when the test acts.
const std::string cLongSource =
    "convert --log-level quiet --input-options f=lavfi -i testsrc=duration=600:size=320x240 "
    "--options vcodec=mpeg4";

// Starts vorandel-cli in AFolder with its standard output into AOutFile.
pid_t StartCli(const std::string& AArguments, const std::string& AFolder,
               const std::string& AOutFile) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(AFolder.c_str()) != 0) ::_exit(127);
    const std::string command = "exec " + Quoted(VORANDEL_CLI) + " " + AArguments + " >" +
                                Quoted(AOutFile) + " 2>/dev/null";
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return child;
}

int StopAndWait(pid_t AChild, int ASignal) {
  ::kill(AChild, ASignal);
  int raw = 0;
  ::waitpid(AChild, &raw, 0);
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Polls until ACondition holds, for at most a minute.
bool WaitUntil(const std::function<bool()>& ACondition) {
  for (int i = 0; i < 600; ++i) {
    if (ACondition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// The temporary of AName in AFolder ("" when there is none).
std::string TemporaryIn(const std::string& AFolder, const std::string& AName) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(AFolder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("." + AName + ".") && name.ends_with(".part")) return entry.path();
  }
  return {};
}

std::uintmax_t SizeOf(const std::string& AFile) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(AFile, error);
  return error ? 0 : size;
}

// The value of "output" in the last JSON line of a run.
std::string JsonOutput(const std::string& AOut) {
  const std::string key = "\"output\":\"";
  const std::size_t at = AOut.rfind(key);
  if (at == std::string::npos) return {};
  const std::size_t start = at + key.size();
  return AOut.substr(start, AOut.find('"', start) - start);
}

class CliSafePath : public CliPresetConvert {
 protected:
  TRun RunHere(const std::string& AArguments) {
    return RunProgram(VORANDEL_CLI, AArguments, FFolder);
  }
};

// A link at the output's name is a name taken, never a way to a device: without overwriting the
// preset batch takes the next free name and writes a real file; with it the link itself is
// replaced, also one to a block device (a loop device over a small image, never a real disk),
// which keeps its bytes. Option text names a device directly when the user names it so.
TEST_F(CliSafePath, ALinkAtTheOutputNameIsNeverFollowedToADevice) {
  const std::string wav = FixturePath(fxWav), stem = fs::path(wav).stem().string();
  const std::string mp3 = "MP3 - Mpeg Layer3 Audio (*.mp3)";
  fs::create_symlink("/dev/null", FFolder + stem + ".mp3");
  TRun free = Convert(mp3, Quoted(wav));
  EXPECT_EQ(free.Status, 0) << free.Err;
  EXPECT_EQ(StatusLines(free.Out), std::vector{StatusLine(wav, Out(stem + "-1.mp3"), "Done")});
  EXPECT_EQ(ProbeOutput(Out(stem + "-1.mp3")).Audio, "mp3");
  EXPECT_EQ(fs::read_symlink(FFolder + stem + ".mp3"), "/dev/null");

  // Option text: the device named itself is written; a link to it in a folder is a name.
  EXPECT_EQ(
      RunHere("convert --log-level error -i " + Quoted(wav) + " --options f=wav /dev/null").Status,
      0);
  fs::create_symlink("/dev/null", FFolder + "null.wav");
  TRun kept = RunHere("convert --log-level error -i " + Quoted(wav) + " null.wav");
  EXPECT_EQ(kept.Status, 1);
  EXPECT_NE(kept.Err.find("null.wav: File exists"), std::string::npos) << kept.Err;
  TRun replaced = RunHere("convert --log-level error -i " + Quoted(wav) + " --overwrite null.wav");
  EXPECT_EQ(replaced.Status, 0) << replaced.Err;
  EXPECT_EQ(ProbeOutput(FFolder + "null.wav").Audio, "pcm_s16le");
  EXPECT_TRUE(fs::is_character_file("/dev/null"));

  if (::geteuid() != 0) GTEST_SKIP() << "the block device case needs root (a loop device)";
  const std::string image = ::testing::TempDir() + "cli-disk-" + std::to_string(::getpid());
  const std::string bytes(1 << 20, 'i');
  std::ofstream(image) << bytes;
  const std::string device = AttachLoopDevice(image);
  if (device.empty()) {
    fs::remove(image);
    GTEST_SKIP() << "no loop device could be attached (losetup)";
  }
  fs::remove(FFolder + stem + ".mp3");
  fs::create_symlink(device, FFolder + stem + ".mp3");
  TRun overwrite = Convert(mp3, Quoted(wav), "--overwrite");
  EXPECT_EQ(overwrite.Status, 0) << overwrite.Err;
  EXPECT_TRUE(DetachLoopDevice(device));
  EXPECT_TRUE(FileBytes(image) == bytes) << "nothing written into the device";
  fs::remove(image);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(FFolder + stem + ".mp3")));
  EXPECT_EQ(ProbeOutput(Out(stem + ".mp3")).Audio, "mp3");
}

// Two conversions to one name, the second in another PID namespace (as in two containers on one
// volume): the second must not take the first's temporary for a dead process's. The first's
// file, placed last, is the one that stays.
TEST_F(CliSafePath, AnotherPidNamespaceLeavesTheTemporaryInFlight) {
  if (::geteuid() != 0) GTEST_SKIP() << "a PID namespace (unshare --pid) needs root";
  if (RunProgram("unshare", "--pid --fork true").Status != 0)
    GTEST_SKIP() << "unshare --pid --fork does not run here";
  const std::string log = FFolder + "../cli-first-" + std::to_string(::getpid());
  const pid_t first = StartCli(cLongSource + " --overwrite same.avi", FFolder, log);
  std::string temporary;
  ASSERT_TRUE(WaitUntil([&] {
    temporary = TemporaryIn(FFolder, "same.avi");
    return SizeOf(temporary) > 200000;
  })) << "the first conversion wrote nothing";
  const TRun second =
      RunProgram("unshare",
                 "--pid --fork " + Quoted(VORANDEL_CLI) +
                     " convert --log-level error --input-options f=lavfi -i "
                     "testsrc=duration=1:size=320x240 --options vcodec=mpeg4 --overwrite same.avi",
                 FFolder);
  EXPECT_EQ(second.Status, 0) << second.Err;
  EXPECT_TRUE(fs::exists(temporary)) << "the first's temporary was taken for a stale one";
  EXPECT_NEAR(ProbeOutput(FFolder + "same.avi").Seconds, 1, 0.1);
  EXPECT_EQ(StopAndWait(first, SIGINT), 130);
  std::remove(log.c_str());
  EXPECT_GT(ProbeOutput(FFolder + "same.avi").Seconds, 4) << "the first's file is placed";
  EXPECT_EQ(FolderEntries(FFolder), std::vector<std::string>{"same.avi"});
}

// The output's folder renamed while converting: the output goes where the folder went, and the
// result names that file.
TEST_F(CliSafePath, TheOutputFollowsItsRenamedFolder) {
  fs::create_directories(FFolder + "dir");
  const std::string log = FFolder + "../cli-moved-" + std::to_string(::getpid());
  const pid_t run = StartCli(cLongSource + " --progress=json dir/long.avi", FFolder, log);
  ASSERT_TRUE(WaitUntil([&] { return SizeOf(TemporaryIn(FFolder + "dir", "long.avi")) > 0; }))
      << "the conversion wrote nothing";
  fs::rename(FFolder + "dir", FFolder + "moved");
  EXPECT_EQ(StopAndWait(run, SIGINT), 130);
  const std::string out = ReadFile(log);
  std::remove(log.c_str());
  EXPECT_NE(out.find("\"status\":\"Abort\""), std::string::npos) << out;
  const std::string named = JsonOutput(out);
  ASSERT_TRUE(fs::exists(named)) << "the result names " << named;
  EXPECT_TRUE(fs::equivalent(named, FFolder + "moved/long.avi")) << named;
  EXPECT_EQ(ProbeOutput(named).Video, "mpeg4");
  EXPECT_EQ(FolderEntries(FFolder + "moved"), std::vector<std::string>{"long.avi"});
  EXPECT_EQ(FolderEntries(FFolder), std::vector<std::string>{"moved"});
}

// A name that cannot be had fails before anything is converted: the free name "-1" of a name
// of 255 bytes is two bytes too long.
TEST_F(CliSafePath, NamesAreCheckedBeforeConverting) {
  const std::string stem(251, 'n');
  const std::string input = FFolder + "in/" + stem + ".avi";
  fs::create_directories(FFolder + "in");
  ASSERT_EQ(MakeGeneratedAvi(input, 20).Status, 0);
  std::ofstream(FFolder + stem + ".avi") << "old";
  TRun run = Convert("AVI - Audio Video Interleave (*.avi)", Quoted(input));
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Err.find("File name too long"), std::string::npos) << run.Err;
  EXPECT_EQ(run.Out.find("time="), std::string::npos) << "it converted first:\n" << run.Out;
  EXPECT_EQ(FolderEntries(FFolder), (std::vector<std::string>{"in", stem + ".avi"}));
  EXPECT_EQ(FileBytes(FFolder + stem + ".avi"), "old");
}

// An output path just short enough for the system (4091 bytes) is written, although the
// temporary's path would be longer than the system takes.
TEST_F(CliSafePath, APathJustShortEnoughIsWritten) {
  std::string folder = FFolder;
  // The file's own name short enough not to be shortened in the temporary's.
  while (folder.size() < 4091 - 100) {
    folder += std::string(std::min<std::size_t>(200, 4091 - 100 - folder.size()), 'd') + "/";
    fs::create_directory(folder);
  }
  const std::string name = folder + std::string(4091 - folder.size() - 4, 'n') + ".wav";
  ASSERT_EQ(name.size(), 4091u);
  TRun run =
      RunCli("convert --log-level error -i " + Quoted(FixturePath(fxWav)) + " " + Quoted(name));
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(ProbeOutput(name).Audio, "pcm_s16le");
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{fs::path(name).filename()});
}

}  // namespace
