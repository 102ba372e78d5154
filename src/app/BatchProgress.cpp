// SPDX-License-Identifier: GPL-3.0-or-later
// How far a batch has come and how long it still takes, and the texts that show it.
#include "BatchProgress.h"

#include <algorithm>
#include <cstdio>

#include "AppTexts.h"
#include "ConversionProgress.h"

namespace {

constexpr std::int64_t cSecond = 1000000;

std::int64_t Clamped(std::int64_t AValue, std::int64_t ALow, std::int64_t AHigh) {
  return std::min(std::max(AValue, ALow), AHigh);
}

// A * B / C without overflow for the 64-bit values involved here; C is positive.
std::int64_t ScaledBy(std::int64_t A, std::int64_t B, std::int64_t C) {
  return static_cast<std::int64_t>(static_cast<__int128>(A) * B / C);
}

}  // namespace

// ---- Estimates ----------------------------------------------------------------------------------

std::optional<std::int64_t> SettledTimeLeft(std::int64_t AElapsed, std::int64_t ADone,
                                            std::int64_t ATotal) {
  if (ATotal <= 0 || AElapsed < cEstimateMinElapsed) return std::nullopt;
  // done * 100 < total * percent, in 128 bits since both may be large.
  if (static_cast<__int128>(ADone) * 100 < static_cast<__int128>(ATotal) * cEstimateMinPercent)
    return std::nullopt;
  return TimeLeft(AElapsed, ADone, ATotal);
}

TBatchView BatchViewOf(const std::vector<TBatchRow>& ARows, const std::vector<int>& AStarted,
                       const std::vector<TRunningRow>& ARunning, std::int64_t AElapsed) {
  TBatchView view;
  if (AStarted.empty()) return view;
  const int rowCount = static_cast<int>(ARows.size());
  const auto validRow = [rowCount](int ARow) { return ARow >= 0 && ARow < rowCount; };
  const auto running = [&ARunning](int ARow) {
    return std::any_of(ARunning.begin(), ARunning.end(),
                       [ARow](const TRunningRow& ARun) { return ARun.Row == ARow; });
  };

  // The rows of the batch: those finished, those running, then the checked rows still ahead.
  std::vector<int> finished;
  for (int row : AStarted)
    if (validRow(row) && !running(row)) finished.push_back(row);
  std::vector<int> ahead;
  for (int row = std::max(AStarted.back() + 1, 0); row < rowCount; ++row)
    if (ARows[row].Checked) ahead.push_back(row);
  view.FileNumber = static_cast<int>(AStarted.size());
  view.FileCount = view.FileNumber + static_cast<int>(ahead.size());
  if (ARunning.size() > 1) {
    for (std::size_t i = 0; i < AStarted.size(); ++i)
      if (running(AStarted[i])) view.FileNumbers.push_back(static_cast<int>(i) + 1);
  }

  std::int64_t knownSum = 0;
  std::int64_t knownCount = 0;
  const auto count = [&](int ARow) {
    if (validRow(ARow) && ARows[ARow].Duration > 0) {
      knownSum += ARows[ARow].Duration;
      ++knownCount;
    }
  };
  for (int row : finished) count(row);
  for (const TRunningRow& run : ARunning) count(run.Row);
  for (int row : ahead) count(row);
  const std::int64_t fallback = knownCount > 0 ? knownSum / knownCount : cSecond;
  const auto weight = [&](int ARow) {
    return validRow(ARow) && ARows[ARow].Duration > 0 ? ARows[ARow].Duration : fallback;
  };

  // The share of the batch done, and the media converted of what it has converted or will.
  std::int64_t done = 0;
  std::int64_t converted = 0;
  for (int row : finished) {
    done += weight(row);
    converted += static_cast<std::int64_t>(static_cast<double>(weight(row)) *
                                           std::clamp(ARows[row].ConvertedShare, 0.0, 1.0));
  }
  std::int64_t total = done;
  std::int64_t toConvert = converted;
  for (const TRunningRow& run : ARunning) {
    total += weight(run.Row);
    toConvert += weight(run.Row);
    if (run.Total > 0) {
      const std::int64_t part =
          ScaledBy(weight(run.Row), Clamped(run.Current, 0, run.Total), run.Total);
      done += part;
      converted += part;
    }
  }
  for (int row : ahead) {
    total += weight(row);
    toConvert += weight(row);
  }
  if (total <= 0) return view;  // every row of the batch is gone from the list

  view.Percent = static_cast<int>(std::min<std::int64_t>(ScaledBy(done, 100, total), 100));
  view.TimeLeft = SettledTimeLeft(AElapsed, converted, toConvert);
  if (view.TimeLeft)
    for (const TRunningRow& run : ARunning)
      if (run.TimeLeft) view.TimeLeft = std::max(*view.TimeLeft, *run.TimeLeft);
  return view;
}

// ---- Texts --------------------------------------------------------------------------------------

namespace {

std::string PausedPrefix(const TBatchView& AView) {
  return AView.Paused ? std::string(StatusPaused) + " \u00b7 " : std::string();
}

}  // namespace

std::string TimeLeftText(std::int64_t ATime) {
  const std::int64_t seconds = (std::max<std::int64_t>(ATime, 0) + cSecond - 1) / cSecond;
  char text[32];
  if (seconds < 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  else
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

std::string FileOfText(const TBatchView& AView) {
  const std::string count = " of " + std::to_string(AView.FileCount);
  if (AView.FileNumbers.size() < 2) return "File " + std::to_string(AView.FileNumber) + count;
  std::string numbers;
  for (int number : AView.FileNumbers)
    numbers += (numbers.empty() ? "" : ", ") + std::to_string(number);
  return "Files " + numbers + count;
}

std::string BatchPanelText(const TBatchView& AView, std::optional<std::int64_t> ARowTimeLeft) {
  std::string text = PausedPrefix(AView) + "Batch " + std::to_string(AView.Percent) + "%";
  if (AView.TimeLeft) text += " \u00b7 " + TimeLeftText(*AView.TimeLeft) + " left";
  if (ARowTimeLeft) text += " (file " + TimeLeftText(*ARowTimeLeft) + ")";
  return text;
}

std::string BatchTitleText(const TBatchView& AView, const std::string& AApplicationTitle) {
  std::string text =
      PausedPrefix(AView) + std::to_string(AView.Percent) + "% \u00b7 " + FileOfText(AView);
  if (AView.TimeLeft) text += " \u00b7 " + TimeLeftText(*AView.TimeLeft) + " left";
  return text + " - " + AApplicationTitle;
}

std::string BatchCountsText(const TBatchCounts& ACounts) {
  return "Done " + std::to_string(ACounts.Done) + " \u00b7 Fail " + std::to_string(ACounts.Fail) +
         " \u00b7 Abort " + std::to_string(ACounts.Abort);
}
