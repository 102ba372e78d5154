// SPDX-License-Identifier: GPL-3.0-or-later
// The journals of several tasks read as one: each input's last state over all of them, the
// listed inputs no journal names, the order, and whether all are done.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "JournalSummary.h"

namespace {

TJournalRecord Record(const std::string& AInput, const std::string& AStatus,
                      const std::string& ATime, const std::string& AReason = "") {
  TJournalRecord record;
  record.Input = AInput;
  record.Output = AInput + ".mp4";
  record.Status = AStatus;
  record.Reason = AReason;
  record.Time = ATime;
  return record;
}

// A journal's text with these records, read back as a run would read it.
TJournalText Journal(const std::vector<TJournalRecord>& ARecords) {
  std::string text;
  for (const TJournalRecord& record : ARecords) text += JournalLine(record);
  return ReadJournalText(text);
}

constexpr const char* cT1 = "2026-12-13T10:00:00Z";
constexpr const char* cT2 = "2026-12-13T10:00:05Z";
constexpr const char* cT3 = "2026-12-13T11:00:00Z";

TEST(JournalSummary, EachRecordsStatusGivesItsState) {
  const struct {
    const char* Status;
    TJournalState State;
    const char* Text;
  } cases[] = {
      {"Done", jsDone, "done"},
      {"Skipped", jsDone, "done"},  // done by an earlier run
      {"Fail", jsFailed, "failed"},
      {"Abort", jsStopped, "stopped"},
      {cStartedStatus, jsStopped, "stopped"},  // killed while converting
      {"Something new", jsFailed, "failed"},   // never taken for done
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Status);
    EXPECT_EQ(JournalStateOf(Record("/in/a.avi", c.Status, cT1)), c.State);
    EXPECT_STREQ(JournalStateText(c.State), c.Text);
  }
  EXPECT_STREQ(JournalStateText(jsNotAttempted), "not attempted");
}

// The record of the latest time wins whichever journal holds it; of equal times the later
// journal's. Within a journal the last line of an input is its record.
TEST(JournalSummary, TheLatestRecordOverAllJournalsIsTheState) {
  const std::vector<TJournalText> journals = {
      Journal({Record("/in/a.avi", "Abort", cT1), Record("/in/b.avi", "Done", cT3),
               Record("/in/c.avi", "Done", cT2), Record("/in/e.avi", "Done", cT1),
               Record("/in/e.avi", "Fail", cT2, "Invalid data")}),
      Journal({Record("/in/a.avi", "Done", cT2), Record("/in/b.avi", cStartedStatus, cT2),
               Record("/in/c.avi", "Fail", cT2, "write")}),
  };
  const std::vector<TInputState> states = MergeJournals(journals, {});
  const struct {
    const char* Input;
    TJournalState State;
    const char* Status;
    int Journal;
  } expected[] = {
      {"/in/a.avi", jsDone, "Done", 1},    // later in time, in the later journal
      {"/in/b.avi", jsDone, "Done", 0},    // later in time, in the earlier journal
      {"/in/c.avi", jsFailed, "Fail", 1},  // same time: the later journal
      {"/in/e.avi", jsFailed, "Fail", 0},  // the last line of the input
  };
  ASSERT_EQ(states.size(), std::size(expected));
  for (std::size_t i = 0; i < states.size(); ++i) {
    SCOPED_TRACE(expected[i].Input);
    EXPECT_EQ(states[i].Input, expected[i].Input);
    EXPECT_EQ(states[i].State, expected[i].State);
    ASSERT_TRUE(states[i].Last);
    EXPECT_EQ(states[i].Last->Status, expected[i].Status);
    EXPECT_EQ(states[i].Journal, expected[i].Journal);
  }
  EXPECT_EQ(states[3].Last->Reason, "Invalid data");
  EXPECT_FALSE(AllDone(states));
}

// The listed inputs come first in the list's order, each once, a relative name keyed as the
// journals key it (absolute); those no journal names are not attempted; inputs only the
// journals name follow in name order.
TEST(JournalSummary, ListedInputsComeFirstAndUnnamedOnesAreNotAttempted) {
  const std::string here = std::filesystem::current_path().string();
  const std::vector<TJournalText> journals = {
      Journal({Record(here + "/in/b.avi", "Done", cT1), Record("/other/z.avi", "Done", cT1),
               Record("/other/y.avi", "Done", cT1)}),
  };
  const std::vector<TInputState> states =
      MergeJournals(journals, {"in/c.avi", "in/b.avi", "./in/c.avi", "in/a.avi"});
  std::vector<std::pair<std::string, TJournalState>> got;
  for (const TInputState& state : states) got.emplace_back(state.Input, state.State);
  EXPECT_EQ(
      got, (std::vector<std::pair<std::string, TJournalState>>{{here + "/in/c.avi", jsNotAttempted},
                                                               {here + "/in/b.avi", jsDone},
                                                               {here + "/in/a.avi", jsNotAttempted},
                                                               {"/other/y.avi", jsDone},
                                                               {"/other/z.avi", jsDone}}));
  EXPECT_FALSE(states[0].Last);
  EXPECT_EQ(states[0].Journal, -1);
  EXPECT_FALSE(AllDone(states));
}

TEST(JournalSummary, AllDoneOnlyWithInputsAndEveryOneDone) {
  const TJournalText journal =
      Journal({Record("/in/a.avi", "Done", cT1), Record("/in/b.avi", "Skipped", cT2)});
  EXPECT_TRUE(AllDone(MergeJournals({journal}, {"/in/a.avi", "/in/b.avi"})));
  EXPECT_FALSE(AllDone(MergeJournals({journal}, {"/in/a.avi", "/in/b.avi", "/in/c.avi"})));
  EXPECT_FALSE(AllDone(MergeJournals({}, {})));             // nothing is no success
  EXPECT_FALSE(AllDone(MergeJournals({Journal({})}, {})));  // an empty journal neither
}

}  // namespace
