// SPDX-License-Identifier: GPL-3.0-or-later
// One row of a batch as a plain value: its input, whether it is converted, what the probe found
// when it was added, its status with the reason and the failure, its output, what its request
// asked of the output, and its timing. The window's list shows these records; the command line
// keeps one per input.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "ActiveClock.h"
#include "Failure.h"
#include "FileSystem.h"
#include "OutputCheck.h"
#include "RowRequest.h"
#include "RowStatus.h"

struct TRowRecord {
  TPathFileName Input;  // as it was added
  // The folder below the added folder it was found in ("a/b"; empty for a file added as itself):
  // where its output goes below the output folder when the folder tree is kept.
  TPathFileName SubFolder;
  bool Checked = true;     // the batch converts the row
  TProbeFacts Facts;       // what the probe found when the row was added
  std::string OutputCode;  // the output file type the row is shown with ("MP4")
  TRowStatus Status = rsNone;
  int Percent = 0;                  // the share done, while converting
  std::optional<int> FrameNumber;   // the frame being encoded (-1: unknown); none before
  std::optional<TFailure> Failure;  // why it failed (or, kind stopped, that it was stopped)
  // The file its conversion writes, as planned when it starts, and the one it wrote at its end.
  TPathFileName Output;
  bool Converting = false;      // its conversion started and its end has not come yet
  TOutputExpectation Expected;  // what its request asked of the output
  // Timing: working time since its conversion started, and its progress as last reported
  // (microseconds of output done of the expected total).
  // The clock stops when the conversion ends, so that it then tells how long it took.
  TActiveClock Clock;
  std::int64_t Current = 0;
  std::int64_t Total = 0;
  // The working time of the row's clock when its progress last moved: what follows it until the
  // end (the encoder's flush, the muxer's trailer) is work the progress does not show.
  std::int64_t ProgressAt = 0;
  // The batch's working time when its conversion started and when it ended (-1: not yet): when it
  // converted beside other rows and when alone.
  std::int64_t BatchStart = -1;
  std::int64_t BatchEnd = -1;
  // When its conversion last started, seconds since the epoch (UTC); 0 before.
  std::time_t Started = 0;
  // What an earlier session left of the row (a restored list), used by its next conversion
  // only: its output, still there as that session wrote it (the row is passed over, "Skipped"),
  // or the file of a conversion that session did not finish (replaced instead of numbered).
  TPathFileName DoneEarlier;
  TPathFileName OwnEarlier;

  // The reason its status tells (the message of its failure); empty when none.
  std::string Reason() const { return Failure ? Failure->Message : std::string(); }
};
