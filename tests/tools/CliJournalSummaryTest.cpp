// SPDX-License-Identifier: GPL-3.0-or-later
// "vorandel-cli journal summary|merge": the journals of the tasks that split one list read as
// one, the exit status that says whether every input is done, and journals that cannot be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CliFacts.h"
#include "CliRun.h"
#include "Fixtures.h"
#include "Journal.h"

namespace {

namespace fs = std::filesystem;

class CliJournalSummary : public CliPresetConvert {
 protected:
  void Write(const std::string& AName, const std::string& AText) const {
    std::ofstream(FFolder + AName, std::ios::binary) << AText;
  }
  TJournalRecord Record(const std::string& AName, const std::string& AStatus,
                        const std::string& ATime, const std::string& AReason = "") const {
    TJournalRecord record;
    record.Input = FFolder + "in/" + AName;
    record.Output = AStatus == "Fail" ? "" : FFolder + "out/" + AName + ".mp4";
    record.Status = AStatus;
    record.Reason = AReason;
    record.Kind = AStatus == "Abort" ? "stopped" : "";
    record.Time = ATime;
    return record;
  }
  TRun Journal(const std::string& AArguments) const {
    return RunProgram(VORANDEL_CLI, "journal " + AArguments, FFolder);
  }
};

constexpr const char* cT1 = "2026-12-13T10:00:00Z";
constexpr const char* cT2 = "2026-12-13T10:00:09Z";

// Two tasks' journals and the list: each input's latest record over both is its state, listed
// inputs first in the list's order, one no journal names is not attempted; the counts follow;
// not all done gives 1. merge prints the same last records as journal lines.
TEST_F(CliJournalSummary, OneTableOfEveryInputsLastStateOverTheJournals) {
  Write("list.txt", "in/e.avi\nin/a.avi\nin/b.avi\nin/c.avi\nin/d.avi\n");
  const TJournalRecord aAbort = Record("a.avi", "Abort", cT1, "Stopped"),
                       aDone = Record("a.avi", "Done", cT2), b = Record("b.avi", "Skipped", cT1),
                       c = Record("c.avi", "Fail", cT1, "Invalid data found when processing input"),
                       d = Record("d.avi", "Converting", cT2), other = Record("z.avi", "Done", cT1);
  Write("journal-0.jsonl", JournalLine(aDone) + JournalLine(c) + JournalLine(other));
  Write("journal-1.jsonl", JournalLine(b) + JournalLine(d) + JournalLine(aAbort));
  const std::string in = FFolder + "in/", out = FFolder + "out/";

  TRun summary = Journal("summary --files-from list.txt journal-0.jsonl journal-1.jsonl");
  EXPECT_EQ(summary.Status, 1) << summary.Err;
  EXPECT_EQ(summary.Out,
            "not attempted  " + in + "e.avi\n" +                              //
                "done           " + in + "a.avi -> " + out + "a.avi.mp4\n" +  //
                "done           " + in + "b.avi -> " + out + "b.avi.mp4\n" +  //
                "failed         " + in + "c.avi: Fail: Invalid data found when processing input\n" +
                "stopped        " + in + "d.avi: killed while converting, no end recorded\n" +
                "done           " + in + "z.avi -> " + out + "z.avi.mp4\n" +
                "6 inputs: 3 done, 1 failed, 1 stopped, 1 not attempted\n");
  EXPECT_EQ(summary.Err, "");

  TRun merged = Journal("merge --files-from=list.txt journal-1.jsonl journal-0.jsonl");
  EXPECT_EQ(merged.Status, 1);
  EXPECT_EQ(merged.Out, JournalLine(aDone) + JournalLine(b) + JournalLine(c) + JournalLine(d) +
                            JournalLine(other));

  // Without the list only what the journals name is known: a Done after the stop of the same
  // input is done.
  Write("done.jsonl", JournalLine(aAbort) + JournalLine(aDone) + JournalLine(b));
  TRun done = Journal("summary done.jsonl");
  EXPECT_EQ(done.Status, 0) << done.Out << done.Err;
  EXPECT_EQ(done.Out, "done           " + in + "a.avi -> " + out + "a.avi.mp4\n" +
                          "done           " + in + "b.avi -> " + out + "b.avi.mp4\n" +
                          "2 inputs: 2 done, 0 failed, 0 stopped, 0 not attempted\n");
}

// A journal that is missing or is no journal is told and gives 1 whatever the others say; a
// damaged line is passed over with a warning; the command line's faults give 2.
TEST_F(CliJournalSummary, JournalsThatCannotBeReadAndUsageErrors) {
  Write("done.jsonl", JournalLine(Record("a.avi", "Done", cT1)) + "{\"input\":\n" +
                          JournalLine(Record("b.avi", "Done", cT1)));
  Write("notes.txt", "not a journal\n");
  Write("ok.jsonl", JournalLine(Record("a.avi", "Done", cT1)));
  TRun damaged = Journal("summary done.jsonl");
  EXPECT_EQ(damaged.Status, 0) << damaged.Err;
  EXPECT_EQ(damaged.Err,
            "vorandel-cli: done.jsonl:2: no journal record; the line is passed over\n");

  const struct {
    const char* Arguments;
    int Status;
    const char* Err;
  } cases[] = {
      {"summary ok.jsonl gone.jsonl", 1, "gone.jsonl: No such file or directory\n"},
      {"merge notes.txt ok.jsonl", 1,
       "notes.txt: not a journal of vorandel-cli (no line of it is a record)\n"},
      {"summary --files-from gone.txt ok.jsonl", 1, "gone.txt: No such file or directory\n"},
      {"", 2, "The action is missing (summary or merge)\nTry 'vorandel-cli journal --help'.\n"},
      {"tally ok.jsonl", 2,
       "Unknown action: tally (summary or merge)\nTry 'vorandel-cli journal --help'.\n"},
      {"summary", 2, "At least one journal must be given\nTry 'vorandel-cli journal --help'.\n"},
      {"summary -0 ok.jsonl", 2,
       "-0 needs --files-from FILE\nTry 'vorandel-cli journal --help'.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Arguments);
    TRun run = Journal(c.Arguments);
    EXPECT_EQ(run.Status, c.Status);
    EXPECT_EQ(run.Err, "vorandel-cli: " + std::string(c.Err));
  }
  EXPECT_EQ(Journal("--help").Status, 0);
}

// Two tasks of one list, each with its own journal by %K: a task's summary alone is not all
// done, both together are; a task run again with --resume passes over what it did.
TEST_F(CliJournalSummary, TasksOfOneListKeepJournalsOfTheirOwn) {
  fs::create_directories(FFolder + "in");
  fs::create_directories(FFolder + "out");
  std::string list;
  for (const char* name : {"a", "b", "c"}) {
    fs::copy_file(FixturePath(fxWav), FFolder + "in/" + name + ".wav");
    list += std::string("in/") + name + ".wav\n";
  }
  Write("list.txt", list);
  const std::string convert =
      "convert --preset mp3 --files-from list.txt --journal journal-%K.jsonl --resume -o out";
  for (const char* shard : {"0/2", "1/2"}) {
    TRun run = RunProgram(VORANDEL_CLI, convert + " --shard " + shard, FFolder);
    EXPECT_EQ(run.Status, 0) << run.Err;
    if (std::string(shard) == "0/2") {
      EXPECT_EQ(Journal("summary --files-from list.txt journal-0.jsonl").Status, 1);
    }
  }
  EXPECT_TRUE(fs::exists(FFolder + "journal-0.jsonl"));
  EXPECT_TRUE(fs::exists(FFolder + "journal-1.jsonl"));
  EXPECT_FALSE(fs::exists(FFolder + "journal-%K.jsonl"));
  TRun summary = Journal("summary --files-from list.txt journal-0.jsonl journal-1.jsonl");
  EXPECT_EQ(summary.Status, 0) << summary.Out << summary.Err;
  EXPECT_NE(summary.Out.find("3 inputs: 3 done, 0 failed, 0 stopped, 0 not attempted\n"),
            std::string::npos)
      << summary.Out;
  TRun again = RunProgram(VORANDEL_CLI, convert + " --shard 0/2", FFolder);
  EXPECT_EQ(again.Status, 0) << again.Err;
  EXPECT_EQ(StatusLines(again.Out).size(), 2u);
  for (const std::string& line : StatusLines(again.Out))
    EXPECT_TRUE(line.ends_with(": Skipped")) << line;
  std::vector<std::string> outputs;
  for (const auto& entry : fs::directory_iterator(FFolder + "out"))
    outputs.push_back(entry.path().filename().string());
  std::sort(outputs.begin(), outputs.end());
  EXPECT_EQ(outputs, (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3"}));
}

}  // namespace
