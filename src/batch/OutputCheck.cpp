// SPDX-License-Identifier: GPL-3.0-or-later
// The check of a converted file against what its request asked for.
#include "OutputCheck.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::int64_t cSecond = 1000000;
std::string Failure(const std::string& AWhat) {
  return "Output check: " + AWhat;
}

std::string Seconds(std::int64_t ADuration) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(ADuration) / cSecond);
  return text;
}

}  // namespace

TOutputExpectation ExpectationOf(const TOutputOptions& AOptions, const TProbeFacts& AInput) {
  TOutputExpectation expected;
  if (!AInput.Opened) return expected;
  expected.Video = AInput.HasVideo && !AOptions.DisableVideo;
  expected.Audio = AInput.HasAudio && !AOptions.DisableAudio;
  if (AInput.Duration <= 0) return expected;
  std::int64_t duration = AInput.Duration;
  if (AOptions.TimeStart != cNoTimeValue && AOptions.TimeStart > 0)
    duration = std::max<std::int64_t>(duration - AOptions.TimeStart, 0);
  if (AOptions.TimeLength != cNoTimeValue && AOptions.TimeLength >= 0)
    duration = std::min(duration, AOptions.TimeLength);
  expected.Duration = duration;
  return expected;
}

std::int64_t DurationTolerance(std::int64_t AExpected) {
  return std::max(cSecond, AExpected / 50);
}

std::optional<std::string> OutputCheckFailure(const TOutputExpectation& AExpected,
                                              const TProbeFacts& AOutput) {
  if (!AOutput.Opened) return Failure("the output file cannot be read");
  if (AExpected.Video && !AOutput.HasVideo) return Failure("the video stream is missing");
  if (AExpected.Audio && !AOutput.HasAudio) return Failure("the audio stream is missing");
  // A container that records no duration leaves nothing to compare.
  if (AExpected.Duration >= 0 && AOutput.Duration >= 0) {
    if (std::llabs(AOutput.Duration - AExpected.Duration) > DurationTolerance(AExpected.Duration))
      return Failure("the output lasts " + Seconds(AOutput.Duration) + " instead of " +
                     Seconds(AExpected.Duration));
  }
  return std::nullopt;
}
