// The progress of a conversion on standard output: as text, a line refreshed in place on a
// terminal and one plain line per report otherwise; as JSON, one object per line for each
// progress step and each file's result.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "FFEncodeRecords.h"
#include "ProgressText.h"

class TProgressReport {
 public:
  // Whether standard output is a terminal.
  explicit TProgressReport(TProgressFormat AFormat);

  TProgressFormat Format() const { return FFormat; }
  // The conversion of a file starts now: its clock and its figures start afresh.
  void Begin(const std::string& AFile);
  // A progress step of the file.
  void Step(const TProgressInfo& AInfo);
  // JSON: the file's result, with the figures of its last step (a file done at 100 % with no
  // time left). Text: nothing.
  void End(const std::string& AOutput, const std::string& AStatus, const std::string& AReason);
  // Ends a refreshed line, so that the next text starts on a line of its own.
  void EndLine();

 private:
  TProgressFormat FFormat;
  bool FTerminal;
  bool FShown = false;
  std::chrono::steady_clock::time_point FStart;
  TProgressRecord FLast;
};
