// SPDX-License-Identifier: GPL-3.0-or-later
// How far a batch has come and how long it still takes: the running row's time left, "File k of
// n", the batch's percentage by duration and its time left, and the texts that show them.
// Times are microseconds; the caller passes the clock's readings in, so the rules are plain.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ActiveClock.h"

// An estimate is shown only after this much working time and this share of the work, since
// before that it mostly reflects the start-up of a conversion.
inline constexpr std::int64_t cEstimateMinElapsed = 2000000;  // 2 s
inline constexpr int cEstimateMinPercent = 1;

// The time left of work of which ADone out of ATotal is done after AElapsed working time (the
// TimeLeft of the conversion rules), once the estimate has settled: empty before the least
// working time and share above.
std::optional<std::int64_t> SettledTimeLeft(std::int64_t AElapsed, std::int64_t ADone,
                                            std::int64_t ATotal);

// One row of the list as the batch sees it.
struct TBatchRow {
  bool Checked = false;
  std::int64_t Duration = -1;  // probed duration; -1 or 0 when unknown
  // The share of it that was converted once it ended: 1 for a row done, its progress for one
  // that failed or stopped on the way, 0 for one that failed at once.
  double ConvertedShare = 1.0;
};

// A row converting now and how far it has come, as the engine reports it, with its own time left
// once that has settled.
struct TRunningRow {
  int Row = -1;
  std::int64_t Current = 0;
  std::int64_t Total = 0;
  std::optional<std::int64_t> TimeLeft = std::nullopt;
};

// What the batch shows while rows convert.
struct TBatchView {
  int FileNumber = 0;  // rows started so far: the place of the row started last, from 1
  int FileCount = 0;   // rows started so far and the checked rows after the last of them
  int Percent = 0;     // share of the batch's duration done, 0 to 100
  std::optional<std::int64_t> TimeLeft;  // of the whole batch
  // The places (from 1, in order) of the rows converting, when more than one converts.
  std::vector<int> FileNumbers = {};
  // The user paused the batch: its texts say so, and its times stand still.
  bool Paused = false;
};

// The batch's view. AStarted lists the rows the batch has started, in order; ARunning those of
// them still converting, each with its own progress; the others count as finished. The rows after
// the last started one count when they are checked now, since the batch converts a row when it
// reaches it checked. Each row weighs its duration; a row without one weighs the mean of the
// known durations (1 s when none is known). A running row counts by its progress, Current of
// Total, as far as the total is known. AElapsed is the batch's working time.
// The percentage counts the finished rows whole. The time left is the media still to convert (the
// rest of the running rows and the rows ahead) at the throughput measured so far: the media
// converted (the finished rows by their converted share, so that a row failing at once adds none,
// and the running rows' progress) per second of AElapsed; settled as SettledTimeLeft, and never
// below a running row's own time left.
TBatchView BatchViewOf(const std::vector<TBatchRow>& ARows, const std::vector<int>& AStarted,
                       const std::vector<TRunningRow>& ARunning, std::int64_t AElapsed);

// "m:ss" below an hour, else "h:mm:ss"; seconds rounded up, so a last second still shows.
std::string TimeLeftText(std::int64_t ATime);
// The first status-bar panel during a batch: "File 2 of 5"; "Files 2, 3 of 5" while several rows
// convert.
std::string FileOfText(const TBatchView& AView);
// The status bar's batch panel: "Batch 43% · 1:05 left (file 0:12)", the times that are not known
// left out; "Paused · Batch 43% · ..." while paused.
std::string BatchPanelText(const TBatchView& AView, std::optional<std::int64_t> ARowTimeLeft);
// The window title while converting: "43% · File 2 of 5 · 1:05 left - Vorandel"; "Paused · 43% ·
// ..." while paused.
std::string BatchTitleText(const TBatchView& AView, const std::string& AApplicationTitle);

// How the rows of a batch ended.
struct TBatchCounts {
  int Done = 0;
  int Fail = 0;
  int Abort = 0;
};
// The status bar after a batch: "Done 3 · Fail 1 · Abort 0".
std::string BatchCountsText(const TBatchCounts& ACounts);
