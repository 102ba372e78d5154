// SPDX-License-Identifier: GPL-3.0-or-later
// The progress of a conversion on standard output: as text, a line refreshed in place on a
// terminal and one plain line per report otherwise; as JSON, one object per line for each
// progress step and each file's result, each naming its file.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "FFEncodeRecords.h"
#include "Failure.h"
#include "ProgressText.h"
#include "RowStatus.h"

class TProgressReport {
 public:
  // Whether standard output is a terminal.
  explicit TProgressReport(TProgressFormat AFormat);

  TProgressFormat Format() const { return FFormat; }
  // The conversion of file AFile (its number among the command's files) named AName starts now:
  // its clock and its figures start afresh. Several files may convert at once.
  void Begin(int AFile, const std::string& AName);
  // A progress step of file AFile. JSON: one object naming the file. Text: the line follows the
  // lowest-numbered file begun and not yet ended; the steps of the others are not shown.
  void Step(int AFile, const TProgressInfo& AInfo);
  // The file has ended with AStatus, and AFailure when it failed or was stopped. JSON: its
  // result, with the figures of its last step (a file done at 100 % with no time left), the
  // failure's message as the reason and its kind. Text: nothing is printed.
  void End(int AFile, const std::string& AOutput, TRowStatus AStatus,
           const std::optional<TFailure>& AFailure);
  // Ends a refreshed line, so that the next text starts on a line of its own.
  void EndLine();

 private:
  // A file begun and not yet ended.
  struct TFileRun {
    std::chrono::steady_clock::time_point Start;
    TProgressRecord Last;
  };

  TProgressFormat FFormat;
  bool FTerminal;
  bool FShown = false;
  std::map<int, TFileRun> FFiles;  // by number
};
