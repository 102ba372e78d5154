// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of a batch row's Status.
#include "RowStatus.h"

#include <array>

// Returns the percentage for the converting status, for example "42%" for 42, and otherwise the
// fixed text for that status.
std::string RowStatusText(TRowStatus AStatus, int APercent) {
  // The texts are indexed by the enum's value, so their order must follow TRowStatus. The
  // converting slot stays empty because that case returns before the table is read.
  static constexpr std::array<const char*, rsSkipped + 1> cTexts{
      "", "Error", "", "Done", "Fail", "Fail-This file has no audio", "Abort", "Skipped"};
  if (AStatus == rsConverting) return std::to_string(APercent) + "%";
  return cTexts[AStatus];
}

TRowStatus FailedStatus(const TFailure& AFailure) {
  return AFailure.Kind == fkNoAudio ? rsFailNoAudio : rsFail;
}

std::string ReasonLine(const TPathFileName& AFile, const std::string& AReason) {
  // For "a.mp4", the reason "a.mp4: Invalid data" is returned unchanged, while "Invalid data"
  // becomes "a.mp4: Invalid data".
  return AReason.starts_with(AFile + ":") ? AReason : AFile + ": " + AReason;
}
