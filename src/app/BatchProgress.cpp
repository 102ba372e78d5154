// SPDX-License-Identifier: GPL-3.0-or-later
// How far a batch has come and how long it still takes, and the texts that show it.
#include "BatchProgress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "AppTexts.h"
#include "ConversionProgress.h"

namespace {

constexpr std::int64_t cSecond = 1000000;
// The media of the latest rows the pace of the conversions is measured over. Measured by media,
// not by working time: a short row takes seconds of its own (opening, the encoder's start and
// flush, the trailer) whatever its length, so a short row that took long would otherwise set the
// pace of the long rows after it alone.
constexpr std::int64_t cPaceMedia = 15 * cSecond;

std::int64_t Clamped(std::int64_t AValue, std::int64_t ALow, std::int64_t AHigh) {
  return std::min(std::max(AValue, ALow), AHigh);
}

// A time in microseconds computed in floating point, as a whole number of them at most
// cLongestTimeLeft (a NaN as well).
std::int64_t MicrosUpToLongest(double ATime) {
  const double rounded = std::round(ATime);
  if (!(rounded < static_cast<double>(cLongestTimeLeft))) return cLongestTimeLeft;
  return std::max<std::int64_t>(static_cast<std::int64_t>(rounded), 0);
}

// A * B / C without overflow for the 64-bit values involved here; C is positive.
std::int64_t ScaledBy(std::int64_t A, std::int64_t B, std::int64_t C) {
  return static_cast<std::int64_t>(static_cast<__int128>(A) * B / C);
}

// How fast the running row ARow went on average from its start to ANow, against its pace while
// every slot converts: SharedPace over the rows of the batch (AStarted) that converted beside it,
// those whose start is known (a row still converting ends at ANow). None when its own start is not
// known.
std::optional<double> CompanyPace(const std::vector<TBatchRow>& ARows,
                                  const std::vector<int>& AStarted, int ARow, std::int64_t ANow,
                                  int ASlots) {
  if (ARow < 0 || ARow >= static_cast<int>(ARows.size()) || ARows[ARow].Start < 0)
    return std::nullopt;
  const std::int64_t start = ARows[ARow].Start;
  if (start >= ANow) return 1.0;  // nothing of it converted yet
  // The spans of the rows that converted, and the moments between its start and now at which the
  // rows converting changed.
  std::vector<std::pair<std::int64_t, std::int64_t>> spans;
  std::vector<std::int64_t> moments = {start, ANow};
  for (int row : AStarted) {
    if (row < 0 || row >= static_cast<int>(ARows.size()) || ARows[row].Start < 0) continue;
    spans.emplace_back(ARows[row].Start, ARows[row].End < 0 ? ANow : ARows[row].End);
    for (std::int64_t at : {spans.back().first, spans.back().second})
      if (at > start && at < ANow) moments.push_back(at);
  }
  std::sort(moments.begin(), moments.end());
  double sum = 0;
  for (std::size_t i = 0; i + 1 < moments.size(); ++i) {
    const std::int64_t from = moments[i];
    const std::int64_t to = moments[i + 1];
    if (to <= from) continue;
    const auto rows = std::count_if(spans.begin(), spans.end(), [from, to](const auto& ASpan) {
      return ASpan.first <= from && ASpan.second >= to;
    });
    sum += SharedPace(static_cast<int>(rows), ASlots) * static_cast<double>(to - from);
  }
  return sum / static_cast<double>(ANow - start);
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

double SharedPace(int ARows, int ASlots) {
  const double slots = std::max(ASlots, 1);
  const double rows = std::max(ARows, 1);
  return rows >= slots ? slots / rows : std::sqrt(slots / rows);
}

std::int64_t ScheduledTimeLeft(const std::vector<std::int64_t>& ARunning,
                               const std::vector<std::int64_t>& AAhead, int ASlots) {
  const std::size_t slots = static_cast<std::size_t>(std::max(ASlots, 1));
  std::vector<double> converting;  // the working time each row converting still needs
  for (std::int64_t work : ARunning)
    converting.push_back(static_cast<double>(std::max<std::int64_t>(work, 0)));
  std::size_t next = 0;
  double time = 0;
  for (;;) {
    while (converting.size() < slots && next < AAhead.size())
      converting.push_back(static_cast<double>(std::max<std::int64_t>(AAhead[next++], 0)));
    if (converting.empty()) break;
    // Until the next row converting ends, they share the machine.
    const double pace = SharedPace(static_cast<int>(converting.size()), ASlots);
    const double first = *std::min_element(converting.begin(), converting.end());
    time += first / pace;
    for (double& work : converting) work -= first;
    converting.erase(std::remove_if(converting.begin(), converting.end(),
                                    [](double AWork) { return AWork <= 0; }),
                     converting.end());
  }
  return MicrosUpToLongest(time);
}

TBatchView BatchViewOf(const std::vector<TBatchRow>& ARows, const std::vector<int>& AStarted,
                       const std::vector<TRunningRow>& ARunning, std::int64_t AElapsed,
                       int ASlots) {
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
  const auto weight = [&](int ARow) -> std::int64_t {
    if (!validRow(ARow)) return fallback;
    if (ARows[ARow].FailsAtOnce) return 0;
    return ARows[ARow].Duration > 0 ? ARows[ARow].Duration : fallback;
  };

  // The share of the batch done, and the media converted of what it has converted or will.
  const auto runningPart = [&](const TRunningRow& ARun) -> std::int64_t {
    if (ARun.Total <= 0) return 0;
    return ScaledBy(weight(ARun.Row), Clamped(ARun.Current, 0, ARun.Total), ARun.Total);
  };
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
    done += runningPart(run);
    converted += runningPart(run);
  }
  for (int row : ahead) {
    total += weight(row);
    toConvert += weight(row);
  }
  if (total <= 0) return view;  // every row of the batch is gone from the list

  view.Percent = static_cast<int>(std::min<std::int64_t>(ScaledBy(done, 100, total), 100));
  view.TimeLeft = SettledTimeLeft(AElapsed, converted, toConvert);
  if (!view.TimeLeft) return view;

  // The pace of a row while every slot converts, for rows with video and for audio alone: the
  // media converted per working time up to its last progress, over the rows of the kind started
  // last that converted cPaceMedia together (the machine's pace drifts over a long batch as its
  // load changes). Without such rows, the other kind's pace; while the rows' times are not known,
  // the batch's throughput so far shared among the slots.
  const int slots = std::max(ASlots, 1);
  const double batchPace = static_cast<double>(converted) / static_cast<double>(AElapsed) / slots;
  const auto paceOf = [&](bool AVideo) -> std::optional<double> {
    double media = 0;
    std::int64_t time = 0;
    for (auto row = AStarted.rbegin();
         row != AStarted.rend() && media < static_cast<double>(cPaceMedia); ++row) {
      const int at = *row;
      if (!validRow(at) || ARows[at].Video != AVideo || weight(at) <= 0) continue;
      const auto run = std::find_if(ARunning.begin(), ARunning.end(),
                                    [at](const TRunningRow& ARun) { return ARun.Row == at; });
      if (run != ARunning.end()) {
        if (run->Elapsed < 0) return std::nullopt;
        media += static_cast<double>(runningPart(*run));
        time += run->Elapsed - run->SinceProgress;
      } else {
        if (ARows[at].Took < 0) return std::nullopt;
        media += static_cast<double>(weight(at)) * std::clamp(ARows[at].ConvertedShare, 0.0, 1.0);
        time += ARows[at].Took - std::max<std::int64_t>(ARows[at].Tail, 0);
      }
    }
    if (time <= 0 || media <= 0) return std::nullopt;
    return media / static_cast<double>(time);
  };
  const std::optional<double> videoPace = paceOf(true);
  const std::optional<double> audioPace = paceOf(false);
  const auto pace = [&](int ARow) {
    const bool video = !validRow(ARow) || ARows[ARow].Video;
    return (video ? videoPace : audioPace)
        .value_or((video ? audioPace : videoPace).value_or(batchPace));
  };

  // Each row also ends with work its progress does not show (the encoder's flush, the trailer):
  // as long as the finished rows of its kind took for it.
  const auto averageTail = [&](bool AVideo) -> std::int64_t {
    std::int64_t sum = 0;
    std::int64_t count = 0;
    for (int row : finished)
      if (ARows[row].Video == AVideo && ARows[row].Tail >= 0) {
        sum += ARows[row].Tail;
        ++count;
      }
    return count > 0 ? sum / count : 0;
  };
  const std::int64_t videoTail = averageTail(true);
  const std::int64_t audioTail = averageTail(false);
  const auto tailOf = [&](int ARow) {
    return !validRow(ARow) || ARows[ARow].Video ? videoTail : audioTail;
  };
  const auto workOf = [&pace](int ARow, std::int64_t AMedia) {
    return MicrosUpToLongest(static_cast<double>(AMedia) / pace(ARow));
  };
  // A running row needs at least its own time left at its own pace so far (a file may be harder to
  // convert than the rows before it). That pace was measured in the company it had: counted at
  // the pace of a row while every slot converts, it goes into the schedule like the rest of its
  // work, so that a row that converted beside another goes faster once it is alone, and a row
  // that converted alone all along keeps its pace. A row whose company is not known (its start
  // is not) keeps its own time left as the least the batch's can be.
  std::vector<std::int64_t> runningWork;
  std::int64_t least = 0;
  for (const TRunningRow& run : ARunning) {
    std::int64_t work = workOf(run.Row, weight(run.Row) - runningPart(run)) +
                        std::max<std::int64_t>(tailOf(run.Row) - run.SinceProgress, 0);
    if (run.TimeLeft) {
      if (const std::optional<double> company =
              CompanyPace(ARows, AStarted, run.Row, AElapsed, slots))
        work = std::max(work, MicrosUpToLongest(static_cast<double>(*run.TimeLeft) * *company));
      else
        least = std::max(least, *run.TimeLeft);
    }
    runningWork.push_back(work);
  }
  std::vector<std::int64_t> aheadWork;
  for (int row : ahead)
    if (weight(row) > 0) aheadWork.push_back(workOf(row, weight(row)) + tailOf(row));
  view.TimeLeft = std::max(ScheduledTimeLeft(runningWork, aheadWork, slots), least);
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
