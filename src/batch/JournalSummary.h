// SPDX-License-Identifier: GPL-3.0-or-later
// The journals of several tasks that split one list of inputs, read as one: the last state of
// each input over all of them, and whether every input is done.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Journal.h"

// Where an input stands by its last record.
enum TJournalState {
  jsDone,          // "Done", or "Skipped" because it was done before
  jsFailed,        // any other end: "Fail" with its reason, ...
  jsStopped,       // "Abort", or "Converting" with no end: the run was killed while converting
  jsNotAttempted,  // listed, but no journal has a record of it
};

// The state's word in the summary's table: "done", "failed", "stopped", "not attempted".
const char* JournalStateText(TJournalState AState);

// The state of a record.
TJournalState JournalStateOf(const TJournalRecord& ARecord);

struct TInputState {
  TPathFileName Input;  // as the journals key it (absolute, lexically normal)
  TJournalState State = jsNotAttempted;
  std::optional<TJournalRecord> Last;  // the last record; none when not attempted
  int Journal = -1;                    // the journal (index in the ones given) it comes from
};

// The last record of each input over AJournals: the one of the latest time; of equal times,
// the one in the later journal. The inputs of AListed (names as the list gives them) come
// first, in its order, each once, then the inputs only the journals name, in name order.
std::vector<TInputState> MergeJournals(const std::vector<TJournalText>& AJournals,
                                       const std::vector<TPathFileName>& AListed);

// True when there is at least one input and every one is done.
bool AllDone(const std::vector<TInputState>& AStates);
