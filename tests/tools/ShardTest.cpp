// SPDX-License-Identifier: GPL-3.0-or-later
// "--shard K/N": the values read, the reasons of those refused, and the inputs each task takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Shard.h"

namespace {

// Each case names either the index and count ReadShard stores, or the tail of the refusal; a case
// with an empty Reason is one that fits.
TEST(Shard, ReadsKOfNAndRefusesWhatDoesNotFit) {
  const struct {
    const char* Text;
    int Index, Count;    // when it fits
    const char* Reason;  // else the end of the reason
  } cases[] = {
      {"0/1", 0, 1, ""},
      {"3/4", 3, 4, ""},
      {"0/1000000", 0, 1000000, ""},
      {"999999/1000000", 999999, 1000000, ""},
      {"007/010", 7, 10, ""},  // leading zeros are decimal, not octal
      {"4/4", 0, 0, "(K, this task's number, is a number from 0 to 3)"},
      {"5/4", 0, 0, "(K, this task's number, is a number from 0 to 3)"},
      {"-1/4", 0, 0, "(K, this task's number, is a number from 0 to 3)"},
      {"+1/4", 0, 0, "(K, this task's number, is a number from 0 to 3)"},
      {"/4", 0, 0, "(K, this task's number, is a number from 0 to 3)"},
      {"1 /4", 0, 0, "(K, this task's number, is a number from 0 to 3)"},
      {"0/0", 0, 0, "(N, the number of tasks, is a number from 1 to 1000000)"},
      {"0/1000001", 0, 0, "(N, the number of tasks, is a number from 1 to 1000000)"},
      {"0/99999999999", 0, 0, "(N, the number of tasks, is a number from 1 to 1000000)"},
      {"0/", 0, 0, "(N, the number of tasks, is a number from 1 to 1000000)"},
      {"0/4x", 0, 0, "(N, the number of tasks, is a number from 1 to 1000000)"},
      {"0/4/8", 0, 0, "(N, the number of tasks, is a number from 1 to 1000000)"},
      {"0/ 4", 0, 0, "(N, the number of tasks, is a number from 1 to 1000000)"},
      {"3", 0, 0, "(K/N: this task's number K from 0 to N-1 of N tasks)"},
      {"", 0, 0, "(K/N: this task's number K from 0 to N-1 of N tasks)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    // Starts at 42/43, which no case reads, so a refused text can be shown to leave the shard
    // untouched.
    TShard shard{42, 43};
    // ReadShard reports through its return value: an empty string on success, else the whole
    // refusal.
    const std::string reason = ReadShard(c.Text, shard);
    // A non-empty Reason picks the refusal branch; the full message is the fixed prefix, the text
    // as given, a space, then that ending.
    if (*c.Reason) {
      EXPECT_EQ(reason, "Invalid value of --shard: " + std::string(c.Text) + " " + c.Reason);
      EXPECT_EQ(shard.Index, 42);  // unchanged
      EXPECT_EQ(shard.Count, 43);
    } else {
      EXPECT_EQ(reason, "");
      EXPECT_EQ(shard.Index, c.Index);
      EXPECT_EQ(shard.Count, c.Count);
    }
  }
}

// From the cases, task K of N takes the inputs at positions K, K+N, K+2N and so on: for 1/3 over
// seven inputs that is b (1) and e (4), as 7 is past the end.
TEST(Shard, TasksTakeEveryInputOnceInListOrder) {
  const std::vector<std::string> inputs = {"a", "b", "c", "d", "e", "f", "g"};
  const struct {
    TShard Shard;
    std::vector<std::string> Inputs;
  } cases[] = {
      {{0, 1}, inputs},      {{0, 3}, {"a", "d", "g"}}, {{1, 3}, {"b", "e"}},
      {{2, 3}, {"c", "f"}},  {{6, 7}, {"g"}},           {{7, 8}, {}},  // more tasks than inputs
      {{0, 1000000}, {"a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Shard.Index) + "/" + std::to_string(c.Shard.Count));
    EXPECT_EQ(ShardInputs(inputs, c.Shard), c.Inputs);
  }
  // An empty list gives every task nothing.
  EXPECT_EQ(ShardInputs({}, {0, 2}), std::vector<std::string>{});
  // Every split covers the list exactly: each input in one task only.
  for (int count = 1; count <= 9; ++count) {
    // Gathers the inputs of all tasks of one split, task by task.
    std::vector<std::string> all;
    for (int index = 0; index < count; ++index)
      for (const std::string& input : ShardInputs(inputs, {index, count})) all.push_back(input);
    // Sorting is needed because the tasks' lists joined are not in list order: for 3 tasks they
    // come as a, d, g, b, e, c, f.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, inputs) << count << " tasks";
  }
}

}  // namespace

namespace {

// Each "%K" becomes the task's number; any other "%" stays as written, so "%%K" keeps its first
// "%" and gives "%3".
TEST(Shard, JournalNamesTakeTheTaskNumberForEachPercentK) {
  const struct {
    const char* Name;
    TShard Shard;
    const char* Journal;
  } cases[] = {
      {"journal-%K.jsonl", {3, 4}, "journal-3.jsonl"},
      {"journal-%K.jsonl", {0, 1}, "journal-0.jsonl"},  // no --shard: the one task, 0
      {"j/%K/%K.jsonl", {12, 40}, "j/12/12.jsonl"},
      {"journal.jsonl", {3, 4}, "journal.jsonl"},
      {"%k-%-%", {3, 4}, "%k-%-%"},  // only "%K"
      {"%%K", {3, 4}, "%3"},
      {"%K", {999999, 1000000}, "999999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ShardJournalName(c.Name, c.Shard), c.Journal);
  }
}

}  // namespace
