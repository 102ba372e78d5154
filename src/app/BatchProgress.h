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
  // The probe could not open it when it was added: its conversion fails at once, and it weighs
  // nothing in the batch's time left.
  bool FailsAtOnce = false;
  // For a finished row: the working time its conversion took, and the part of it from its last
  // progress to its end (the flush and the trailer that the progress does not show); -1 when not
  // known.
  std::int64_t Took = -1;
  std::int64_t Tail = -1;
  // It has a video stream: audio alone converts many times faster per second of media, so the
  // pace of the conversions is measured for each kind apart.
  bool Video = true;
  // The batch's working time when its conversion started and ended; -1 when not known (or, for
  // the end, while it converts): which rows converted beside which.
  std::int64_t Start = -1;
  std::int64_t End = -1;
};

// A row converting now and how far it has come, as the engine reports it, with its own time left
// once that has settled.
struct TRunningRow {
  int Row = -1;
  std::int64_t Current = 0;
  std::int64_t Total = 0;
  std::optional<std::int64_t> TimeLeft = std::nullopt;
  std::int64_t SinceProgress = 0;  // working time since its progress last moved
  std::int64_t Elapsed = -1;       // its working time so far; -1 when not known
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
// known durations (1 s when none is known), a row that fails at once nothing. A running row
// counts by its progress, Current of Total, as far as the total is known. AElapsed is the batch's
// working time; ASlots the rows it converts at once.
// The percentage counts the finished rows whole. The time left: each row still to convert needs
// its media at the pace of its kind (with video, or audio alone) measured over the rows started
// last, plus the end of a file that its progress does not show (as long as the finished rows took
// for it; a running row less the time since its progress moved), scheduled on the slots as
// ScheduledTimeLeft. While the rows' times are not known, the pace is the batch's throughput so
// far per slot (the finished rows by their converted share, so that a row failing at once adds
// none). A running row needs at least its own time left, at its own pace so far, in that schedule,
// counted at the pace of a row while every slot converts (by SharedPace over the rows that
// converted beside it, from the rows' starts and ends): with one row at a time the batch's time
// left is never below it, and a row that goes on alone after converting beside others goes
// faster. When its start is not known, its own time left as it stands is the least the batch's
// can be. Settled as SettledTimeLeft over the media converted and to convert.
TBatchView BatchViewOf(const std::vector<TBatchRow>& ARows, const std::vector<int>& AStarted,
                       const std::vector<TRunningRow>& ARunning, std::int64_t AElapsed,
                       int ASlots = 1);

// The longest time left an estimate gives, in microseconds (about 3 000 years): a longer one
// comes from a length no file has, and the cap keeps the arithmetic within 64 bits.
constexpr std::int64_t cLongestTimeLeft = 100'000'000'000'000'000;

// How fast a row converts while ARows convert on ASlots, against its pace while every slot
// converts: more rows than slots each go at the slots' share of the pace; fewer rows than slots
// each go faster by the square root of the slots per row, since a lone encoder uses more than its
// share of the machine but not all of it.
double SharedPace(int ARows, int ASlots);

// The batch's time left from the working time each row still needs while every slot converts: the
// rows converting (ARunning), then the rows ahead in order (AAhead), each starting as one of the
// ASlots comes free, the rows converting together at their SharedPace.
std::int64_t ScheduledTimeLeft(const std::vector<std::int64_t>& ARunning,
                               const std::vector<std::int64_t>& AAhead, int ASlots);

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
