// SPDX-License-Identifier: GPL-3.0-or-later
// vorandel-cli where files are not as the program expects: links and devices at the output's
// name, another writer of the same name in another PID namespace, the output's folder renamed
// while converting, names at the length limits; inputs that are streams (FIFOs without a writer,
// pipes) or still images.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// A photo whose metadata (a large EXIF block) comes before the picture is read as a still image
// (the "image2" demuxer), which has its one picture at any time: "frame --at" takes it instead
// of waiting for a later one. (The run is bounded, so that a loop fails the test instead of
// holding it.)
TEST_F(CliSafePath, AStillImageIsItsPictureAtAnyTime) {
  const std::string jpeg = FileBytes(FixturePath(fxJpeg));
  const std::size_t exif = 8192;
  std::string app1 = "\xff\xe1";
  app1 += static_cast<char>(exif >> 8);
  app1 += static_cast<char>(exif & 0xff);
  app1 += std::string("Exif\0\0", 6) + std::string(exif - 8, '\0');
  const std::string photo = FFolder + "photo.jpg";
  std::ofstream(photo, std::ios::binary) << jpeg.substr(0, 2) + app1 + jpeg.substr(2);
  ASSERT_EQ(ProbeOutput(photo).Format, "image2");
  const TRun run = RunProgram("timeout", "-s KILL 20 " + Quoted(VORANDEL_CLI) + " frame --at 0.2 " +
                                             Quoted(photo) + " " + Quoted(FFolder + "still.png"));
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(ProbeOutput(FFolder + "still.png").Width, FixtureFacts(fxJpeg).Width);
}

// A FIFO without a writer as input: every command that opens it waits for the writer, and a stop
// signal ends the wait within a second with the signal's status; nothing is written.
TEST_F(CliSafePath, AStopEndsTheWaitForAFifosWriter) {
  const std::string fifo = FFolder + "in.wav";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string commands[] = {
      "probe in.wav",
      "frame in.wav out.png",
      "convert --log-level error -i in.wav out.wav",
      "convert --preset wav -o out in.wav",
  };
  fs::create_directories(FFolder + "out");
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    const std::string log = FFolder + "../cli-fifo-" + std::to_string(::getpid());
    const pid_t run = StartCli(command, FFolder, log);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto stopped = std::chrono::steady_clock::now();
    ::kill(run, SIGINT);
    // At most a few seconds, then it is killed: a wait that does not end fails the test.
    int status = -1;
    for (int i = 0; i < 50 && status == -1; ++i) {
      int raw = 0;
      if (::waitpid(run, &raw, WNOHANG) == run)
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -2;
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (status == -1) {
      ::kill(run, SIGKILL);
      ::waitpid(run, nullptr, 0);
    }
    EXPECT_EQ(status, 130) << "the stop did not end the wait";
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(2));
    std::remove(log.c_str());
  }
  EXPECT_EQ(FolderEntries(FFolder), (std::vector<std::string>{"in.wav", "out"}));
  EXPECT_TRUE(fs::is_empty(FFolder + "out"));
}

// A pipe as the input of a preset batch: the request needs the input twice (the probe, then the
// conversion), which a stream cannot give; it fails with the reason instead of converting what
// the probe left of it. Option text reads the stream once, whole.
TEST_F(CliSafePath, APipeIsRefusedInPresetModeAndConvertedWholeWithOptionText) {
  const std::string wav = FixturePath(fxWav);
  fs::create_directories(FFolder + "out");
  // The fixtures' paths hold no quote or blank.
  const std::string cat = "cat " + wav + " | " + VORANDEL_CLI;
  const TRun refused =
      RunProgram("sh", "-c " + Quoted(cat + " convert --preset wav -o out /dev/stdin"), FFolder);
  EXPECT_EQ(refused.Status, 1);
  EXPECT_NE(refused.Out.find(": Fail"), std::string::npos) << refused.Out;
  EXPECT_NE(refused.Err.find("cannot be read again from its start"), std::string::npos)
      << refused.Err;
  EXPECT_TRUE(fs::is_empty(FFolder + "out"));

  const TRun whole = RunProgram(
      "sh", "-c " + Quoted(cat + " convert --log-level error -i /dev/stdin out/whole.wav"),
      FFolder);
  EXPECT_EQ(whole.Status, 0) << whole.Err;
  EXPECT_NEAR(ProbeOutput(FFolder + "out/whole.wav").Seconds, FixtureFacts(fxWav).Seconds, 0.05);
}

// Muxers that write files of their own (an image sequence, segments, the outputs of "tee") and
// protocols that open further names ("md5:") follow the output's rules for each file: never an
// input, never an existing file without overwriting, each file put in place whole.
TEST_F(CliSafePath, EveryFileAMuxerOrProtocolWritesFollowsTheRules) {
  struct TCase {
    const char* What;
    std::string Arguments;  // run in the folder
    int Status;
    const char* Message;            // in the error output; empty: none expected
    std::vector<std::string> More;  // the files besides in.avi, img001.png and user.ts, b.mkv
  };
  const std::string avi = "-i in.avi --options 'vcodec=mpeg2video<CRLF>acodec=mp2<CRLF>";
  const TCase cases[] = {
      {"an image sequence whose first picture is the input",
       "-i img001.png --options vcodec=png img%03d.png",
       1,
       "img001.png: The output file would overwrite the input file \"img001.png\"",
       {}},
      {"a checksum into the input",
       "-i in.avi --options f=md5 md5:in.avi",
       1,
       "md5:in.avi: the protocol \"md5\" may not write outputs",
       {}},
      {"segments onto an existing one",
       avi + "f=segment<CRLF>segment_time=0.5' user%d.ts",
       1,
       "user1.ts: File exists",
       {"user0.ts"}},
      {"segments replacing, when asked",
       avi + "f=segment<CRLF>segment_time=0.5' --overwrite user%d.ts",
       0,
       "",
       {"user0.ts", "user2.ts", "user3.ts"}},
      {"tee onto an existing file",
       avi + "f=tee<CRLF>map=0:0<CRLF>map=0:1' 'a.mkv|b.mkv'",
       1,
       "b.mkv: File exists",
       {"a.mkv"}},
      {"an image sequence",
       "-i in.avi --options 'vcodec=png<CRLF>vframes=3' img%03d.png",
       1,
       "img001.png: File exists",
       {}},
      {"an image sequence of new names",
       "-i in.avi --options 'vcodec=png<CRLF>vframes=3' pic%03d.png",
       0,
       "",
       {"pic001.png", "pic002.png", "pic003.png"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    fs::remove_all(FFolder);
    fs::create_directories(FFolder);
    fs::copy_file(FixturePath(fxAviMpeg4Mp3), FFolder + "in.avi");
    ASSERT_EQ(RunHere("frame in.avi img001.png").Status, 0);
    std::ofstream(FFolder + "user1.ts") << "user";
    std::ofstream(FFolder + "b.mkv") << "user";
    const std::string in = FileBytes(FFolder + "in.avi"),
                      picture = FileBytes(FFolder + "img001.png");
    const TRun run = RunHere("convert --log-level error " + c.Arguments);
    EXPECT_EQ(run.Status, c.Status) << run.Err;
    if (*c.Message) {
      EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
    }
    EXPECT_TRUE(FileBytes(FFolder + "in.avi") == in) << "the input's bytes are unchanged";
    EXPECT_TRUE(FileBytes(FFolder + "img001.png") == picture) << "the input's bytes are unchanged";
    EXPECT_EQ(FileBytes(FFolder + "b.mkv"), "user");
    std::vector<std::string> expected{"b.mkv", "img001.png", "in.avi", "user1.ts"};
    expected.insert(expected.end(), c.More.begin(), c.More.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderEntries(FFolder), expected) << "no temporary is left";
    if (c.Status == 0 && c.More.size() > 1) {
      EXPECT_NE(ProbeOutput(FFolder + c.More[1]).Format, "") << "a whole file";
    } else if (c.Status == 1) {
      EXPECT_EQ(FileBytes(FFolder + "user1.ts"), "user");
    }
  }
}

}  // namespace
