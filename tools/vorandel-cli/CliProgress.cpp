// The progress of a conversion on standard output: as text, a line refreshed in place on a
// terminal and one plain line per report otherwise; as JSON, one object per line for each
// progress step and each file's result.
#include "CliProgress.h"

#include <unistd.h>

#include <iostream>

TProgressReport::TProgressReport(TProgressFormat AFormat)
    : FFormat(AFormat), FTerminal(isatty(STDOUT_FILENO)) {}

void TProgressReport::Begin(const std::string& AFile) {
  FStart = std::chrono::steady_clock::now();
  FLast = {};
  FLast.File = AFile;
}

void TProgressReport::Step(const TProgressInfo& AInfo) {
  if (FFormat == pfText) {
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
  const std::int64_t elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now() - FStart)
                                   .count();
  FLast.Status = cConverting;
  FLast.Percent = PercentDone(AInfo.CurrentDuration, AInfo.TotalDuration);
  FLast.Frame = AInfo.FrameNumber >= 0 ? std::optional<int>(AInfo.FrameNumber) : std::nullopt;
  FLast.Size = AInfo.CurrentSize;
  FLast.TimeLeft = SecondsLeft(elapsed, AInfo.CurrentDuration, AInfo.TotalDuration);
  std::cout << ProgressJson(FLast) << "\n" << std::flush;
}

void TProgressReport::End(const std::string& AOutput, const std::string& AStatus,
                          const std::string& AReason) {
  if (FFormat == pfText) return;
  TProgressRecord result = FLast;
  result.Output = AOutput;
  result.Status = AStatus;
  // A file done has all of its duration: the last step may have come just before the end.
  const bool done = AStatus == cDone;
  if (done && result.Percent) result.Percent = 100;
  result.TimeLeft = done ? std::optional<std::int64_t>(0) : std::nullopt;
  if (!AReason.empty()) result.Reason = AReason;
  std::cout << ProgressJson(result) << "\n" << std::flush;
}

void TProgressReport::EndLine() {
  if (FShown) std::cout << "\n" << std::flush;
  FShown = false;
}
