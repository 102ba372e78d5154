// SPDX-License-Identifier: GPL-3.0-or-later
// The batch journal: its lines read back as written, what a damaged or cut-short journal still
// gives, what a resumed run makes of each last line with what is on the disk, and which rows are
// passed over before they are prepared.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../platform/TempFolder.h"
#include "Journal.h"
#include "RowOrder.h"

namespace {

namespace fs = std::filesystem;

// Gives every record the same fixed time stamp, so a record read back from its line can compare
// equal to the one written; reason, kind and duration stay unset.
TJournalRecord Record(const std::string& AInput, const std::string& AOutput,
                      const std::string& AStatus, std::optional<std::int64_t> ASize) {
  TJournalRecord record;
  record.Input = AInput;
  record.Output = AOutput;
  record.Status = AStatus;
  record.Size = ASize;
  record.Time = "2020-01-01T00:00:00Z";
  return record;
}

// Each record must survive JournalLine then ParseJournalLine unchanged, once the trailing newline
// is taken off, including quotes, a reason with a newline and bytes that are not UTF-8.
TEST(Journal, LinesReadBackAsWritten) {
  TJournalRecord failed = Record("/in/a \"quoted\".rm", "", "Fail", std::nullopt);
  failed.Reason = "Cannot open\nthe file";
  failed.Kind = "open-input";
  failed.Duration = 12;
  // Names that are no UTF-8 keep their bytes.
  const TJournalRecord latin = Record("/in/caf\xe9.wav", "/out/caf\xe9.mp3", "Done", 4096);
  for (const TJournalRecord& record :
       {Record("/in/a.rm", "/out/a.mp4", "Done", 1048576), failed, latin}) {
    const std::string line = JournalLine(record);
    ASSERT_TRUE(line.ends_with("}\n")) << line;
    // The reason holds a newline, so this holds only if JournalLine escapes it and the line's one
    // newline is its last character.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line: " << line;
    EXPECT_EQ(ParseJournalLine(line.substr(0, line.size() - 1)), record) << line;
  }
  // Pins the member order and that unset optional members are written as null, not left out.
  EXPECT_EQ(JournalLine(Record("/in/a.rm", "/out/a.mp4", "Done", 7)),
            "{\"input\":\"/in/a.rm\",\"output\":\"/out/a.mp4\",\"status\":\"Done\",\"reason\":null,"
            "\"kind\":null,\"size\":7,\"duration\":null,\"time\":\"2020-01-01T00:00:00Z\"}\n");
}

TEST(Journal, WhatIsNoRecord) {
  // No record comes from an empty or non-object line, a missing or empty input or status, a member
  // of the wrong type (a size as text or a fraction, an output as a number, a reason as an array),
  // or a line cut off before its closing brace.
  for (const char* line :
       {"", "{}", "[1]", "not json", "{\"input\":\"/a\"}", "{\"input\":\"/a\",\"status\":\"\"}",
        "{\"input\":7,\"status\":\"Done\"}",
        "{\"input\":\"/a\",\"status\":\"Done\",\"size\":\"big\"}",
        "{\"input\":\"/a\",\"status\":\"Done\",\"size\":1.5}",
        "{\"input\":\"/a\",\"status\":\"Done\",\"output\":3}",
        "{\"input\":\"/a\",\"status\":\"Done\",\"reason\":[]}",
        "{\"input\":\"/a\",\"status\":\"Done\""})
    EXPECT_EQ(ParseJournalLine(line), std::nullopt) << line;
  // Only input and status must be present.
  EXPECT_NE(ParseJournalLine("{\"input\":\"/a\",\"status\":\"Done\"}"), std::nullopt)
      << "the other members may be left out";
}

TEST(Journal, TheLastLineOfEachInputCountsAndDamageIsPassedOver) {
  const std::string text = JournalLine(Record("/in/a.rm", "/out/a.mp4", "Abort", 10)) +
                           "garbage\n" + "\n" +
                           JournalLine(Record("/in/b.rm", "/out/b.mp4", "Done", 20)) +
                           JournalLine(Record("/in/./x/../a.rm", "/out/a.mp4", "Done", 30)) +
                           "{\"input\":\"/in/b.rm\",\"sta";
  const TJournalText journal = ReadJournalText(text);
  // The empty line counts neither as a record nor as damage, and damaged lines are numbered from
  // 1; the unterminated fragment sets TornEnd instead of counting as damage.
  EXPECT_EQ(journal.Records, 3);
  EXPECT_EQ(journal.DamagedLines, std::vector<int>{2});
  EXPECT_TRUE(journal.TornEnd);
  ASSERT_EQ(journal.Last.size(), 2u);
  // Keys are normalized paths, so "/in/./x/../a.rm" is the same input as "/in/a.rm", and its later
  // Done line with size 30 replaces the Abort line.
  EXPECT_EQ(journal.Last.at("/in/a.rm").Status, "Done") << "one input in two spellings";
  EXPECT_EQ(journal.Last.at("/in/a.rm").Size, 30);
  EXPECT_EQ(journal.Last.at("/in/b.rm").Status, "Done") << "the cut line is no record";
  // Text that ends with a newline is not torn.
  EXPECT_FALSE(ReadJournalText(JournalLine(Record("/a", "", "Fail", {}))).TornEnd);
  // A relative name is the current folder's.
  EXPECT_EQ(JournalKeyOf("x/../a.rm"), (fs::current_path() / "a.rm").string());
}

TEST(Journal, WhatAResumedRunDoesWithEachLastLine) {
  // out.mp4 and old.mp4 both hold 5 bytes, so only a recorded size of 5 matches them.
  TTempFolder dir;
  const std::string file = dir.Write("out.mp4", "12345");
  fs::create_symlink(file, dir("link.mp4"));
  const std::string old = dir.Write("old.mp4", "12345");
  // Written long before the run that was killed started.
  const utimbuf longAgo{1000000000, 1000000000};
  // Moves old.mp4's modification time far back, so a started line cannot claim it as its own.
  ASSERT_EQ(::utime(old.c_str(), &longAgo), 0);
  enum TPlan { pNone, pDone, pOwn };
  struct TCase {
    TJournalRecord Record;
    TPlan Plan;
  } cases[] = {
      {Record("/in/a", file, "Done", 5), pDone},
      {Record("/in/a", file, "Skipped", 5), pDone},
      {Record("/in/a", file, "Done", 6), pNone},  // changed since
      {Record("/in/a", file, "Done", std::nullopt), pNone},
      {Record("/in/a", dir("missing.mp4"), "Done", 5), pNone},
      {Record("/in/a", dir("link.mp4"), "Done", 5), pNone},  // a link is not the output
      {Record("/in/a", "", "Done", 5), pNone},
      {Record("/in/a", file, "Abort", 5), pOwn},
      {Record("/in/a", file, "Fail", 5), pOwn},
      {Record("/in/a", file, "Abort", 4), pNone},
      {Record("/in/a", dir("link.mp4"), "Abort", 5), pNone},
      {Record("/in/a", file, cStartedStatus, std::nullopt), pOwn},
      {Record("/in/a", old, cStartedStatus, std::nullopt), pNone},  // there before it started
      {Record("/in/a", dir("missing.mp4"), cStartedStatus, std::nullopt), pNone},
  };
  // A Done or Skipped line keeps its output only when it is a regular file, not a link, of exactly
  // the recorded size. An Abort or Fail line with a matching size marks the file as the earlier
  // run's own. A started line, which has no size, claims the file only when it was written after
  // that run began.
  for (const TCase& c : cases) {
    const TResumePlan plan = ResumePlanOf(c.Record);
    const std::string what = c.Record.Status + " " + c.Record.Output;
    // The field that does not apply must stay empty, so a record never gives both DoneEarlier and
    // OwnEarlier.
    EXPECT_EQ(plan.DoneEarlier, c.Plan == pDone ? c.Record.Output : "") << what;
    EXPECT_EQ(plan.OwnEarlier, c.Plan == pOwn ? c.Record.Output : "") << what;
  }
}

TEST(SkippedOutputOf, PassesOverWhatIsThereAlready) {
  TTempFolder dir;
  dir.Write("taken.mp4", "x");
  const auto order = [&dir](const std::string& AInput, bool ASkip) {
    TRowOrder o;
    o.Inputs = {"/in/" + AInput};
    o.Request = TPresetOrder{{}, dir(""), ".mp4"};
    o.SkipExisting = ASkip;
    return o;
  };
  // An existing output is skipped only when SkipExisting is set, and a free name is never skipped.
  EXPECT_EQ(SkippedOutputOf(order("taken.rm", false)), std::nullopt);
  EXPECT_EQ(SkippedOutputOf(order("free.rm", true)), std::nullopt);
  EXPECT_EQ(SkippedOutputOf(order("taken.rm", true)), dir("") + "/taken.mp4");
  // A name reserved by an earlier row counts as taken even though no file exists yet.
  TRowOrder reserved = order("free.rm", true);
  reserved.ReservedOutputs = {dir("free.mp4")};
  EXPECT_EQ(SkippedOutputOf(reserved), dir("") + "/free.mp4") << "an earlier row writes it";
  // OwnEarlier marks the existing file as one to write over, so it is not skipped.
  TRowOrder own = order("taken.rm", true);
  own.OwnEarlier = dir("taken.mp4");
  EXPECT_EQ(SkippedOutputOf(own), std::nullopt) << "an earlier run's unfinished file";
  // DoneEarlier skips the row even without SkipExisting, and the path it names is returned as it
  // is.
  TRowOrder done = order("free.rm", false);
  done.DoneEarlier = dir("free-1.mp4");
  EXPECT_EQ(SkippedOutputOf(done), dir("free-1.mp4"));
  // With an option-text request, the output path given in the request is the one checked.
  TRowOrder text;
  text.Inputs = {"/in/a.rm"};
  text.Request = TOptionTextOrder{"", "", dir("taken.mp4")};
  text.SkipExisting = true;
  EXPECT_EQ(SkippedOutputOf(text), dir("taken.mp4"));
}

}  // namespace
