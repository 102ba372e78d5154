// SPDX-License-Identifier: GPL-3.0-or-later
// The progress of a conversion on standard output: as text, a line refreshed in place on a
// terminal and one plain line per report otherwise; as JSON, one object per line for each
// progress step and each file's result.
#include "CliProgress.h"

#include <unistd.h>

#include <iostream>

#include "ConversionProgress.h"

TProgressReport::TProgressReport(TProgressFormat AFormat)
    : FFormat(AFormat), FTerminal(isatty(STDOUT_FILENO)) {}

void TProgressReport::Begin(int AFile, const std::string& AName) {
  TFileRun& run = FFiles[AFile] = TFileRun();
  run.Start = std::chrono::steady_clock::now();
  run.Last.File = AName;
}

void TProgressReport::Step(int AFile, const TProgressInfo& AInfo) {
  const auto found = FFiles.find(AFile);
  if (found == FFiles.end()) return;
  if (FFormat == pfText) {
    if (found != FFiles.begin()) return;
    const std::string line =
        ProgressLine(AInfo.FrameNumber, AInfo.FPS, AInfo.CurrentSize, AInfo.BitRate,
                     AInfo.CurrentDuration, AInfo.TotalDuration);
    if (FTerminal) {
      std::cout << "\r" << line << "\033[K" << std::flush;
      FShown = true;
    } else {
      std::cout << line << "\n" << std::flush;
    }
    return;
  }
  TFileRun& run = found->second;
  const std::int64_t elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now() - run.Start)
                                   .count();
  run.Last.Status = cConverting;
  run.Last.Percent = PercentDone(AInfo.CurrentDuration, AInfo.TotalDuration);
  run.Last.Frame = AInfo.FrameNumber >= 0 ? std::optional<int>(AInfo.FrameNumber) : std::nullopt;
  run.Last.Size = AInfo.CurrentSize;
  run.Last.TimeLeft = RoundedSeconds(TimeLeft(elapsed, AInfo.CurrentDuration, AInfo.TotalDuration));
  std::cout << ProgressJson(run.Last) << "\n" << std::flush;
}

void TProgressReport::End(int AFile, const std::string& AOutput, TRowStatus AStatus,
                          const std::optional<TFailure>& AFailure) {
  const auto found = FFiles.find(AFile);
  if (found == FFiles.end()) return;
  TProgressRecord result = std::move(found->second.Last);
  FFiles.erase(found);
  if (FFormat == pfText) return;
  result.Output = AOutput;
  result.Status = RowStatusText(AStatus);
  // A file done has all of its duration: the last step may have come just before the end.
  const bool done = AStatus == rsDone;
  if (done && result.Percent) result.Percent = 100;
  result.TimeLeft = done ? std::optional<std::int64_t>(0) : std::nullopt;
  if (AFailure) {
    if (!AFailure->Message.empty()) result.Reason = AFailure->Message;
    result.Kind = std::string(FailureKindName(AFailure->Kind));
  }
  std::cout << ProgressJson(result) << "\n" << std::flush;
}

void TProgressReport::EndLine() {
  if (FShown) std::cout << "\n" << std::flush;
  FShown = false;
}
