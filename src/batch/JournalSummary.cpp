// SPDX-License-Identifier: GPL-3.0-or-later
// The journals of several tasks read as one.
#include "JournalSummary.h"

#include <algorithm>
#include <map>
#include <set>

// The jsNotAttempted case breaks to the return below the switch, so it and any value outside the
// four cases read "not attempted".
const char* JournalStateText(TJournalState AState) {
  switch (AState) {
    case jsDone:
      return "done";
    case jsFailed:
      return "failed";
    case jsStopped:
      return "stopped";
    case jsNotAttempted:
      break;
  }
  return "not attempted";
}

// A last line of "Converting" means no end line followed. Any status other than the four named
// here counts as failed, whatever its reason.
TJournalState JournalStateOf(const TJournalRecord& ARecord) {
  if (ARecord.Status == "Done" || ARecord.Status == "Skipped") return jsDone;
  if (ARecord.Status == "Abort" || ARecord.Status == cStartedStatus) return jsStopped;
  return jsFailed;
}

std::vector<TInputState> MergeJournals(const std::vector<TJournalText>& AJournals,
                                       const std::vector<TPathFileName>& AListed) {
  // The times are UTC in one fixed form ("2026-12-13T17:52:12Z"): as texts they sort in time.
  std::map<TPathFileName, TInputState> last;
  for (int j = 0; j < static_cast<int>(AJournals.size()); ++j)
    for (const auto& [input, record] : AJournals[j].Last) {
      TInputState& state = last[input];
      // The record already kept wins only when its time is strictly later, so of equal times the
      // record from the later journal replaces it. For example, journal 0 and journal 1 both at
      // "2026-12-13T17:52:12Z" leave Journal = 1.
      if (state.Last && state.Last->Time > record.Time) continue;
      state = {input, JournalStateOf(record), record, j};
    }
  std::vector<TInputState> states;
  std::set<TPathFileName> seen;
  for (const TPathFileName& name : AListed) {
    // Listed names are keyed as the journals key them, so "a.rm" and its absolute form match one
    // record. A name listed twice is skipped the second time.
    const TPathFileName input = JournalKeyOf(name);
    if (!seen.insert(input).second) continue;
    const auto found = last.find(input);
    states.push_back(found == last.end() ? TInputState{input, jsNotAttempted, std::nullopt, -1}
                                         : found->second);
  }
  // The map's order puts the inputs that only the journals name in name order.
  for (const auto& [input, state] : last)
    if (!seen.contains(input)) states.push_back(state);
  return states;
}

// An empty list is never all done.
bool AllDone(const std::vector<TInputState>& AStates) {
  return !AStates.empty() && std::all_of(AStates.begin(), AStates.end(),
                                         [](const TInputState& S) { return S.State == jsDone; });
}
