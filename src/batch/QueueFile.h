// SPDX-License-Identifier: GPL-3.0-or-later
// The window's list kept across sessions: the queue file holds every row (its input, check,
// what the probe found, status, reason, output), rewritten whole through the safe output path
// whenever rows are added, removed, checked, started or ended. After a session that ended with
// rows not yet converted (a crash, a kill), the next one may restore them; a row that was
// converting comes back not converted, with the reason "Interrupted".
//
// The text: a first line {"vorandel-queue":1,"rows":N}, then one JSON object a line per row,
// each line ended by a line feed. A file whose first line is not that is foreign; one whose rows
// cannot be read, are fewer or more than N, or that ends inside a line is damaged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FileSystem.h"
#include "RowRecord.h"

// The queue's text for the rows.
std::string QueueText(const std::vector<TRowRecord>& ARows);

// One row as the queue holds it: the record (with what the list shows of it and its sub-folder;
// no progress, no timing) and, for a row that ended with an output, the output's size then.
struct TQueueRow {
  TRowRecord Row;
  std::optional<std::int64_t> Size;
};

enum TQueueState {
  qsRead,     // the rows are read
  qsDamaged,  // a queue file, but not whole (torn, or a row cannot be read)
  qsForeign,  // not a queue file of this program (or of a later version of it)
};

struct TQueueRead {
  TQueueState State = qsRead;
  std::vector<TQueueRow> Rows;  // qsRead only
  std::string Why;              // what is wrong with it, otherwise
};
TQueueRead ReadQueueText(std::string_view AText);

// The rows as a restored list shows them: facts, checks, statuses and reasons as they were; a row
// that was converting comes back not converted (no status) with the reason "Interrupted". What
// the earlier session left on the disk is noted for each row's next conversion: an output that
// is still there as it was written after "Done" or "Skipped" (DoneEarlier), or the file of an
// unfinished conversion (OwnEarlier), by the rules of a resumed journal (ResumePlanOf).
std::vector<TRowRecord> RestoredRows(const std::vector<TQueueRow>& ARows);
// The restored rows' reason for a row that was converting when its session ended.
inline constexpr const char* cInterruptedReason = "Interrupted";

// Whether a list has rows its batch has not converted yet: no status, converting, or stopped.
bool HasUnconvertedRows(const std::vector<TRowRecord>& ARows);

// The queue file of the current user: $XDG_STATE_HOME/vorandel/queue.jsonl when XDG_STATE_HOME
// is an absolute path, else $HOME/.local/state/vorandel/queue.jsonl; empty without either.
TPathFileName QueueFileName();

// Writes the rows as the whole queue file AName (its folder made when missing, private to the
// user), atomically: the file holds the old list or the new one. False with why in AError.
bool WriteQueueFile(const TPathFileName& AName, const std::vector<TRowRecord>& ARows,
                    std::string& AError);

// What the file of the last session holds: its rows, and a line for the log when it was set
// aside (renamed beside itself, never removed) because it was damaged or foreign, or could not
// be read. A missing file holds no rows and says nothing.
struct TQueueLoad {
  std::vector<TQueueRow> Rows;
  std::string LogLine;
  // False when a file that was not restored could not be set aside either: it must not be
  // written over.
  bool Writable = true;
};
TQueueLoad LoadQueueFile(const TPathFileName& AName);
