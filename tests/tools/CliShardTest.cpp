// SPDX-License-Identifier: GPL-3.0-or-later
// "vorandel-cli convert --shard K/N": tasks given the same inputs split them, each input converted
// by one task; values that do not fit are usage errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "CliFacts.h"
#include "CliRun.h"
#include "Fixtures.h"

namespace {

namespace fs = std::filesystem;

const std::string cMp3 = "mp3";

// Three tasks over five inputs, one missing: each task prints the lines of its own inputs in list
// order (the missing one fails in the task that takes it) and writes only their outputs, with no
// second name for any input.
TEST_F(CliPresetConvert, ShardsSplitTheInputsByPlaceInTheList) {
  const std::string in = FFolder + "in/";
  fs::create_directories(in);
  std::string inputs;
  std::vector<std::string> names = {"e", "a", "d", "missing", "b"};  // not in name order
  for (const std::string& name : names) {
    if (name != "missing") fs::copy_file(FixturePath(fxWav), in + name + ".wav");
    (inputs += " ") += Quoted(in + name + ".wav");
  }
  const struct {
    const char* Shard;
    int Status;
    std::vector<std::string> Lines;
  } tasks[] = {
      {"0/3",
       0,
       {StatusLine(in + "e.wav", Out("e.mp3"), "Done"),
        StatusLine(in + "missing.wav", Out("missing.mp3"), "Fail")}},
      {"1/3",
       0,
       {StatusLine(in + "a.wav", Out("a.mp3"), "Done"),
        StatusLine(in + "b.wav", Out("b.mp3"), "Done")}},
      {"2/3", 0, {StatusLine(in + "d.wav", Out("d.mp3"), "Done")}},
  };
  for (const auto& task : tasks) {
    SCOPED_TRACE(task.Shard);
    TRun run = Convert(cMp3, inputs, std::string("--shard ") + task.Shard);
    std::vector<std::string> lines = StatusLines(run.Out);
    // The missing input's line carries the reason after "Fail".
    for (std::string& line : lines)
      if (line.find("missing") != std::string::npos) line = line.substr(0, line.rfind("Fail") + 4);
    EXPECT_EQ(lines, task.Lines) << run.Out << run.Err;
  }
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(FFolder))
    if (entry.is_regular_file()) written.push_back(entry.path().filename().string());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"a.mp3", "b.mp3", "d.mp3", "e.mp3"}));
  for (const std::string& name : written) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ProbeOutput(FFolder + name).Audio, "mp3");
    EXPECT_NEAR(ProbeOutput(FFolder + name).Seconds, FixtureFacts(fxWav).Seconds, 0.1);
  }
}

// A task numbered past the inputs has nothing to convert and succeeds without writing; a value
// that does not fit is a usage error that names it, before any conversion.
TEST_F(CliPresetConvert, AnEmptyShardSucceedsAndABadOneIsAUsageError) {
  const std::string wav = Quoted(FixturePath(fxWav));
  TRun empty = Convert(cMp3, wav + " " + wav, "--shard 2/3");
  EXPECT_EQ(empty.Status, 0) << empty.Err;
  EXPECT_EQ(empty.Out, "");
  EXPECT_EQ(empty.Err, "No input is in shard 2/3\n");
  EXPECT_TRUE(fs::is_empty(FFolder));

  const struct {
    const char* Value;
    const char* Reason;
  } cases[] = {
      {"3/3", "Invalid value of --shard: 3/3 (K, this task's number, is a number from 0 to 2)\n"},
      {"0/0",
       "Invalid value of --shard: 0/0 (N, the number of tasks, is a number from 1 to 1000000)\n"},
      {"1", "Invalid value of --shard: 1 (K/N: this task's number K from 0 to N-1 of N tasks)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value);
    TRun run = Convert(cMp3, wav, std::string("--shard=") + c.Value);
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Err,
              "vorandel-cli: " + std::string(c.Reason) + "Try 'vorandel-cli convert --help'.\n");
    EXPECT_TRUE(fs::is_empty(FFolder));
  }
}

}  // namespace
