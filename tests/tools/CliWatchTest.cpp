// SPDX-License-Identifier: GPL-3.0-or-later
// "vorandel-cli watch": the media files in a watched folder and those copied in later are each
// converted once and whole (a file still being copied is not taken), other files and the outputs
// are left alone, a stop signal ends it with the statuses so far, and a restart with the same
// journal converts nothing again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../platform/TestFiles.h"
#include "CliFacts.h"
#include "CliRun.h"
#include "Journal.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// vorandel-cli watch running in the background, its output going to files.
class TWatch {
 public:
  TWatch(const std::vector<std::string>& AArgs, const std::string& AOutputBase)
      : FOut(AOutputBase + ".out"), FErr(AOutputBase + ".err") {
    FChild = ::fork();
    if (FChild == 0) {
      const int out = ::open(FOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open(FErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, STDOUT_FILENO);
      ::dup2(err, STDERR_FILENO);
      std::vector<char*> argv{const_cast<char*>(VORANDEL_CLI), const_cast<char*>("watch")};
      for (const std::string& a : AArgs) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(VORANDEL_CLI, argv.data());
      ::_exit(127);
    }
  }
  ~TWatch() {
    if (FChild > 0) Stop(SIGKILL);
  }
  // Waits (up to two minutes, for a busy machine) until standard output holds the text.
  bool WaitFor(const std::string& AText) const {
    for (auto end = std::chrono::steady_clock::now() + 120s; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(100ms))
      if (ReadFile(FOut).find(AText) != std::string::npos) return true;
    return false;
  }
  // Sends the signal and collects the exit status (-1 when the signal killed it) and output.
  TRun Stop(int ASignal) {
    ::kill(FChild, ASignal);
    int raw = 0;
    ::waitpid(FChild, &raw, 0);
    FChild = -1;
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(FOut), ReadFile(FErr)};
  }

 private:
  std::string FOut, FErr;
  pid_t FChild = -1;
};

class CliWatch : public CliPresetConvert {
 protected:
  void SetUp() override {
    CliPresetConvert::SetUp();
    FIn = FFolder + "in";
    FMade = FFolder + "made/";
    fs::create_directories(FIn);
    fs::create_directories(FMade);
    FJournal = FFolder + "journal.jsonl";
  }
  // Watches the folder in/ with the outputs going into it too.
  std::vector<std::string> Args(const std::vector<std::string>& AMore = {}) const {
    std::vector<std::string> args{"--preset",  "mp4",    "--settle", "1",
                                  "--journal", FJournal, "-o",       FIn};
    args.insert(args.end(), AMore.begin(), AMore.end());
    args.push_back(FIn);
    return args;
  }
  std::vector<TJournalRecord> Records() const {
    std::vector<TJournalRecord> records;
    for (const std::string& line : Lines(ReadFile(FJournal)))
      if (std::optional<TJournalRecord> record = ParseJournalLine(line)) records.push_back(*record);
    return records;
  }
  // Copies the file into the folder in chunks with pauses between them shorter than the settle
  // time, the whole copy taking about two seconds.
  static void CopySlowly(const std::string& AFrom, const std::string& ATo) {
    const std::string data = ReadFile(AFrom);
    std::ofstream out(ATo, std::ios::binary);
    constexpr int cChunks = 8;
    const std::size_t chunk = data.size() / cChunks + 1;
    for (std::size_t at = 0; at < data.size(); at += chunk) {
      out.write(data.data() + at, static_cast<std::streamsize>(std::min(chunk, data.size() - at)));
      out.flush();
      std::this_thread::sleep_for(250ms);
    }
  }

  std::string FIn, FMade, FJournal;
};

TEST_F(CliWatch, ConvertsEachMediaFileOnceAndWholeAndARestartConvertsNothingAgain) {
  const std::string present = FIn + "/present.avi";
  ASSERT_EQ(MakeGeneratedAvi(present, 1).Status, 0);
  ASSERT_EQ(MakeGeneratedAvi(FMade + "slow.avi", 4).Status, 0);
  std::ofstream(FIn + "/notes.txt") << "not media\n";

  TWatch watch(Args(), FFolder + "watch");
  ASSERT_TRUE(watch.WaitFor("present.mp4: Done")) << "the file there at the start";
  const std::string slow = FIn + "/slow.avi";
  CopySlowly(FMade + "slow.avi", slow);
  ASSERT_TRUE(watch.WaitFor("slow.mp4: Done"));
  // Time for the outputs, in the watched folder, to settle and be passed over.
  std::this_thread::sleep_for(2500ms);
  TRun run = watch.Stop(SIGTERM);
  EXPECT_EQ(run.Status, 143) << run.Err;
  EXPECT_EQ(StatusLines(run.Out),
            (std::vector<std::string>{StatusLine(present, FIn + "/present.mp4", "Done"),
                                      StatusLine(slow, FIn + "/slow.mp4", "Done")}))
      << run.Out;
  EXPECT_NEAR(ProbeOutput(FIn + "/slow.mp4").Seconds, 4, 0.5) << "the whole copy was converted";
  std::vector<std::string> ended;
  for (const TJournalRecord& r : Records())
    if (r.Status != cStartedStatus)
      ended.push_back(fs::path(r.Input).filename().string() + " " + r.Status);
  EXPECT_EQ(ended, (std::vector<std::string>{"present.avi Done", "slow.avi Done"}));

  // Started again with the same journal: the files it shows done are not converted again.
  TWatch again(Args(), FFolder + "again");
  std::this_thread::sleep_for(3s);
  run = again.Stop(SIGTERM);
  EXPECT_EQ(run.Status, 143) << run.Err;
  EXPECT_TRUE(StatusLines(run.Out).empty()) << run.Out;
  EXPECT_EQ(FolderEntries(FIn), (std::vector<std::string>{"notes.txt", "present.avi", "present.mp4",
                                                          "slow.avi", "slow.mp4"}));
}

TEST_F(CliWatch, AStopEndsTheConversionInProgressAbortAndPrintsIt) {
  // Long enough that the stop comes before the end on a busy machine.
  const std::string input = FIn + "/long.avi";
  ASSERT_EQ(MakeGeneratedAvi(input, 60).Status, 0);
  TWatch watch(Args({"--stopped", "remove"}), FFolder + "watch");
  ASSERT_TRUE(watch.WaitFor("size="));
  const TRun run = watch.Stop(SIGTERM);
  EXPECT_EQ(run.Status, 143) << run.Err;
  EXPECT_EQ(StatusLines(run.Out),
            (std::vector<std::string>{StatusLine(input, FIn + "/long.mp4", "Abort")}));
  ASSERT_FALSE(Records().empty());
  EXPECT_EQ(Records().back().Status, "Abort");
  EXPECT_EQ(FolderEntries(FIn), (std::vector<std::string>{"long.avi"}));
}

TEST_F(CliWatch, UsageErrors) {
  const struct {
    std::string Args;
    std::string Error;
  } cases[] = {
      {"--preset mp4 -o " + Quoted(FFolder), "At least one folder to watch must be given"},
      {"--preset mp4 " + Quoted(FIn), "The output folder is missing"},
      {"--preset mp4 --settle x -o " + Quoted(FFolder) + " " + Quoted(FIn),
       "Invalid value of --settle: x"},
      {"--preset mp4 --resume -o " + Quoted(FFolder) + " " + Quoted(FIn),
       "Unknown argument: --resume"},
  };
  for (const auto& c : cases) {
    const TRun run = RunCli("watch " + c.Args);
    EXPECT_EQ(run.Status, 2) << c.Args;
    EXPECT_NE(run.Err.find(c.Error), std::string::npos) << c.Args << "\n" << run.Err;
  }
  const TRun run = RunCli("watch --preset mp4 -o " + Quoted(FFolder) + " " + Quoted(FIn + "/none"));
  EXPECT_EQ(run.Status, 1);
}

}  // namespace
