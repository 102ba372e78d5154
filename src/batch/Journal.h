// SPDX-License-Identifier: GPL-3.0-or-later
// A batch's journal: one line of JSON per input as its conversion starts ("Converting", naming
// the file it writes) and as it ends, appended to a file, so that a later run knows which inputs
// were converted, into which file of what size, and which were stopped, failed or cut short by a
// kill. The last line of an input is its state. A run that resumes passes over an input whose
// last line is "Done" (or "Skipped") when its output is still there with the size written down,
// and replaces the file of an input that was stopped or killed instead of taking a new "-N" name
// for it.
#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FileSystem.h"
#include "RowRecord.h"

// A time as the journal writes it, UTC: "2026-12-13T17:52:12Z".
std::string UtcTimeText(std::time_t ATime);
// Such a text as seconds since the epoch; none when it is not one.
std::optional<std::time_t> UtcTimeOf(const std::string& AText);

// One line of a journal.
struct TJournalRecord {
  TPathFileName Input;                   // absolute, as the run read it
  TPathFileName Output;                  // absolute; empty when the input got no output
  std::string Status;                    // the row's status text: "Done", "Fail", "Abort", ...
  std::string Reason;                    // why it failed or was stopped; empty when none
  std::string Kind;                      // the failure's kind ("write", "stopped"); empty: none
  std::optional<std::int64_t> Size;      // the output's size in bytes, when it is there
  std::optional<std::int64_t> Duration;  // the conversion's working time, milliseconds
  std::string Time;                      // when it ended, UTC: "2026-12-13T17:52:12Z"
  friend bool operator==(const TJournalRecord&, const TJournalRecord&) = default;
};

// The record as one line of JSON with its line end:
// {"input":"/in/a.rm","output":"/out/a.mp4","status":"Done","reason":null,"kind":null,
//  "size":1048576,"duration":5230,"time":"2026-12-13T17:52:12Z"}
// A name that is not UTF-8 also has its exact bytes ("input_bytes", JsonNameMembers).
std::string JournalLine(const TJournalRecord& ARecord);
// A line of a journal (without its line end) as a record; none when it is not one.
std::optional<TJournalRecord> ParseJournalLine(std::string_view ALine);

// What a journal's text holds.
struct TJournalText {
  // The last record of each input, by its absolute path (lexically normal).
  std::map<TPathFileName, TJournalRecord> Last;
  int Records = 0;                // the lines that are records
  std::vector<int> DamagedLines;  // the numbers (from 1) of complete lines that are not
  bool TornEnd = false;           // the text ends inside a line (a kill while it was written)
};
TJournalText ReadJournalText(std::string_view AText);

// A file name as the journal keys it: absolute (from the current folder) and lexically normal.
TPathFileName JournalKeyOf(const TPathFileName& AName);

// The status of the line written when an input's conversion starts, naming the file it writes.
inline constexpr const char* cStartedStatus = "Converting";
TJournalRecord JournalStartOf(const TPathFileName& AInput, const TPathFileName& AOutput);

// The record of a row that ended, at ANow (microseconds of SteadyNow, for its working time).
TJournalRecord JournalRecordOf(const TPathFileName& AInput, const TRowRecord& ARow,
                               std::int64_t ANow);

// What a resumed run does with an input, by its last record and what is on the disk now.
struct TResumePlan {
  // Its output is there with the size written down after a "Done" or "Skipped": not converted.
  TPathFileName DoneEarlier;
  // Its output of a run that did not finish it is there: with the size written down after any
  // other end, or written since a "Converting" line (a kill came before the end's line). It is
  // replaced. Only a regular file counts, never a link.
  TPathFileName OwnEarlier;
};
TResumePlan ResumePlanOf(const TJournalRecord& ARecord);
