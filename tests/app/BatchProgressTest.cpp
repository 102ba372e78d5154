// SPDX-License-Identifier: GPL-3.0-or-later
// The batch's account: the working-time clock, the running row's time left over progress
// sequences, "File k of n", the percentage by duration and the batch's time left, and their texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "BatchProgress.h"
#include "ConversionProgress.h"

namespace {

constexpr std::int64_t S = 1000000;  // one second in microseconds
using TLeft = std::optional<std::int64_t>;

// One event of a row's life at a moment: its progress, or the stop question opening or closing.
struct TStep {
  enum { Progress, Pause, Resume } Kind;
  std::int64_t At;  // since the row started
  std::int64_t Current = 0, Total = 0;
  TLeft Left = std::nullopt;  // expected after a progress step
};
TStep P(std::int64_t AAt, std::int64_t ACurrent, std::int64_t ATotal, TLeft ALeft) {
  return {TStep::Progress, AAt, ACurrent, ATotal, ALeft};
}
TStep Pause(std::int64_t AAt) {
  return {TStep::Pause, AAt};
}
TStep Resume(std::int64_t AAt) {
  return {TStep::Resume, AAt};
}

TEST(BatchProgress, RowTimeLeftOverProgressSequences) {
  const std::int64_t t0 = 1000 * S;  // any reading of the steady clock
  const struct {
    const char* Name;
    std::vector<TStep> Steps;
  } cases[] = {
      {"steady: half done after 10 s leaves 10 s",
       {P(1 * S, 5 * S, 100 * S, std::nullopt), P(10 * S, 50 * S, 100 * S, 10 * S),
        P(15 * S, 75 * S, 100 * S, 5 * S), P(20 * S, 100 * S, 100 * S, 0)}},
      {"shown only after 2 s of work and 1 % of the file",
       {P(1999999, 50 * S, 100 * S, std::nullopt), P(2 * S, 50 * S, 100 * S, 2 * S),
        P(30 * S, 999999, 100 * S, std::nullopt), P(30 * S, 1 * S, 100 * S, 2970 * S)}},
      {"the stop question's time does not count",
       {P(4 * S, 20 * S, 100 * S, 16 * S), Pause(5 * S), Resume(65 * S),
        P(70 * S, 50 * S, 100 * S, 10 * S)}},
      {"paused, the clock stands still; a second pause changes nothing",
       {Pause(10 * S), Pause(20 * S), P(40 * S, 50 * S, 100 * S, 10 * S), Resume(40 * S),
        P(50 * S, 80 * S, 100 * S, 5 * S)}},
      {"progress beyond the total leaves nothing, never less",
       {P(10 * S, 150 * S, 100 * S, 0),
        P(12 * S, std::numeric_limits<std::int64_t>::max(), 100 * S, 0)}},
      {"no total known: no estimate",
       {P(10 * S, 5 * S, 0, std::nullopt), P(10 * S, 5 * S, -1, std::nullopt),
        P(10 * S, 0, 0, std::nullopt)}},
      {"negative progress counts as none", {P(10 * S, -5 * S, 100 * S, std::nullopt)}},
      {"long files in microseconds do not overflow",
       {P(3600 * S, 50 * 3600 * S, 100 * 3600 * S, 3600 * S)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TActiveClock clock;
    EXPECT_EQ(clock.Elapsed(t0), 0);
    clock.Start(t0);
    for (const TStep& step : c.Steps) {
      if (step.Kind == TStep::Pause) {
        clock.Pause(t0 + step.At);
      } else if (step.Kind == TStep::Resume) {
        clock.Resume(t0 + step.At);
      } else {
        EXPECT_EQ(SettledTimeLeft(clock.Elapsed(t0 + step.At), step.Current, step.Total), step.Left)
            << "at " << step.At;
      }
    }
  }
}

TEST(BatchProgress, ClockReadingsBeforeItsStartCountAsNone) {
  TActiveClock clock;
  clock.Start(100 * S);
  EXPECT_EQ(clock.Elapsed(90 * S), 0);
  clock.Pause(95 * S);
  EXPECT_EQ(clock.Elapsed(200 * S), 0);
  clock.Resume(200 * S);
  EXPECT_EQ(clock.Elapsed(203 * S), 3 * S);
  clock.Start(300 * S);  // a new start counts from zero again
  EXPECT_FALSE(clock.Paused());
  EXPECT_EQ(clock.Elapsed(301 * S), 1 * S);
}

TEST(BatchProgress, FileNumberPercentAndTimeLeftOfTheBatch) {
  const auto row = [](bool AChecked, std::int64_t ADuration) {
    return TBatchRow{AChecked, ADuration};
  };
  const struct {
    const char* Name;
    std::vector<TBatchRow> Rows;
    std::vector<int> Started;
    std::int64_t Current, Total, Elapsed;
    int FileNumber, FileCount, Percent;
    TLeft Left;
  } cases[] = {
      {"first of three equal rows, half done",
       {row(true, 10 * S), row(true, 10 * S), row(true, 10 * S)},
       {0},
       5 * S,
       10 * S,
       10 * S,
       1,
       3,
       16,
       50 * S},
      {"weighed by duration: the long row done is most of the batch",
       {row(true, 90 * S), row(true, 10 * S)},
       {0, 1},
       0,
       10 * S,
       30 * S,
       2,
       2,
       90,
       3333333},
      {"unchecked rows do not count, neither ahead nor skipped",
       {row(false, 50 * S), row(true, 10 * S), row(false, 50 * S), row(true, 10 * S)},
       {1},
       10 * S,
       10 * S,
       4 * S,
       1,
       2,
       50,
       4 * S},
      {"a row ahead unticked during the batch leaves it, one ticked joins it",
       {row(true, 10 * S), row(false, 10 * S), row(true, 30 * S)},
       {0},
       10 * S,
       10 * S,
       1 * S,
       1,
       2,
       25,
       std::nullopt},
      {"a started row unticked later still counts as converted",
       {row(false, 10 * S), row(true, 10 * S)},
       {0, 1},
       5 * S,
       10 * S,
       15 * S,
       2,
       2,
       75,
       5 * S},
      {"progress beyond the row's total stays within the batch: never above 100 %",
       {row(true, 10 * S)},
       {0},
       50 * S,
       10 * S,
       3 * S,
       1,
       1,
       100,
       0},
      {"no total for the running row: it counts as not begun",
       {row(true, 10 * S), row(true, 10 * S)},
       {0, 1},
       5 * S,
       0,
       3 * S,
       2,
       2,
       50,
       3 * S},
      {"rows of unknown duration weigh the mean of the known ones",
       {row(true, -1), row(true, 20 * S), row(true, 0), row(true, 40 * S)},
       {0, 1},
       0,
       20 * S,
       4 * S,
       2,
       4,
       25,
       12 * S},
      {"no duration known at all: each row weighs the same",
       {row(true, -1), row(true, -1), row(true, -1), row(true, -1)},
       {0},
       0,
       0,
       4 * S,
       1,
       4,
       0,
       std::nullopt},
      {"started rows that are gone from the list weigh nothing",
       {row(true, 10 * S)},
       {7, 0},
       0,
       10 * S,
       1 * S,
       2,
       2,
       0,
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TBatchView view =
        BatchViewOf(c.Rows, c.Started, {{c.Started.back(), c.Current, c.Total}}, c.Elapsed);
    EXPECT_EQ(view.FileNumber, c.FileNumber);
    EXPECT_EQ(view.FileCount, c.FileCount);
    EXPECT_EQ(view.Percent, c.Percent);
    EXPECT_EQ(view.TimeLeft, c.Left);
  }
  EXPECT_EQ(BatchViewOf({TBatchRow{true, S}}, {}, {}, 0).FileNumber, 0);
}

// Rows converting side by side: each counts by its own progress, rows that ended in between count
// whole, and the panel names the places of those converting.
TEST(BatchProgress, SeveralRowsConvertingAtOnce) {
  const auto row = [](std::int64_t ADuration) { return TBatchRow{true, ADuration}; };
  const struct {
    const char* Name;
    std::vector<TBatchRow> Rows;
    std::vector<int> Started;
    std::vector<TRunningRow> Running;
    std::int64_t Elapsed;
    int Percent;
    TLeft Left;
    const char* Files;
  } cases[] = {
      {"the first two of four, half and a quarter done",
       {row(10 * S), row(10 * S), row(10 * S), row(10 * S)},
       {0, 1},
       {{0, 5 * S, 10 * S}, {1, 2500000, 10 * S}},
       10 * S,
       18,
       43333333,
       "Files 1, 2 of 4"},
      {"a long first row still converting while the next two ended",
       {row(60 * S), row(10 * S), row(10 * S), row(20 * S), row(20 * S)},
       {0, 1, 2, 3},
       {{3, 10 * S, 20 * S}, {0, 6 * S, 60 * S}},
       12 * S,
       30,
       28 * S,
       "Files 1, 4 of 5"},
      {"a row without a total counts as not begun",
       {row(10 * S), row(10 * S)},
       {0, 1},
       {{0, 5 * S, 0}, {1, 5 * S, 10 * S}},
       4 * S,
       25,
       12 * S,
       "Files 1, 2 of 2"},
      {"one converting, one ended: the single file's text",
       {row(10 * S), row(10 * S)},
       {0, 1},
       {{1, 5 * S, 10 * S}},
       4 * S,
       75,
       S + S / 3,
       "File 2 of 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TBatchView view = BatchViewOf(c.Rows, c.Started, c.Running, c.Elapsed);
    EXPECT_EQ(view.Percent, c.Percent);
    EXPECT_EQ(view.TimeLeft, c.Left);
    EXPECT_EQ(FileOfText(view), c.Files);
  }
}

TEST(BatchProgress, Texts) {
  const struct {
    std::int64_t Time;
    const char* Text;
  } times[] = {{0, "0:00"},           {1, "0:01"},      {S, "0:01"},
               {S + 1, "0:02"},       {65 * S, "1:05"}, {3599 * S, "59:59"},
               {3600 * S, "1:00:00"}, {-5 * S, "0:00"}, {100 * 3600 * S + 61 * S, "100:01:01"}};
  for (const auto& t : times) EXPECT_EQ(TimeLeftText(t.Time), t.Text) << t.Time;

  TBatchView view{2, 5, 43, 65 * S};
  EXPECT_EQ(FileOfText(view), "File 2 of 5");
  EXPECT_EQ(BatchPanelText(view, 12 * S), "Batch 43% \u00b7 1:05 left (file 0:12)");
  EXPECT_EQ(BatchTitleText(view, "Vorandel"), "43% \u00b7 File 2 of 5 \u00b7 1:05 left - Vorandel");
  view.TimeLeft.reset();
  EXPECT_EQ(BatchPanelText(view, std::nullopt), "Batch 43%");
  EXPECT_EQ(BatchTitleText(view, "Vorandel"), "43% \u00b7 File 2 of 5 - Vorandel");
  EXPECT_EQ(BatchCountsText({3, 1, 0}), "Done 3 \u00b7 Fail 1 \u00b7 Abort 0");
  view.Paused = true;
  view.TimeLeft = 65 * S;
  EXPECT_EQ(BatchPanelText(view, std::nullopt), "Paused \u00b7 Batch 43% \u00b7 1:05 left");
  EXPECT_EQ(BatchTitleText(view, "Vorandel"),
            "Paused \u00b7 43% \u00b7 File 2 of 5 \u00b7 1:05 left - Vorandel");
}

}  // namespace

namespace {

// A row of a simulated batch: its media, how many seconds of it a second converts, and whether it
// fails at once (an unreadable file).
struct TSimRow {
  std::int64_t Duration;
  double Speed;
  bool FailsAtOnce = false;
};

// Each row takes a fixed start-up (probe, open, headers) before its media converts at its speed.
constexpr std::int64_t cStartUp = 300000;

// The batch's time left as shown along a simulated batch, from the given share of its real time
// on, against the real time left: the largest error, as a share of the real time left, and where.
struct TWorst {
  double Error = 0;
  std::int64_t At = 0, Shown = 0, Real = 0;
};
// The user pauses the batch for a while: the rows stand still, no row starts, and the clocks
// of the batch and of its rows leave the time out.
struct TSimPause {
  std::int64_t At = -1;  // working time of the batch when it pauses; -1: never
  std::int64_t Length = 0;
};
// The working time that a clock started at AStart (wall time) has counted at ANow (wall time) over
// the pause, read from a TActiveClock paused and resumed as the window's clocks are.
std::int64_t ActiveElapsed(std::int64_t AStart, std::int64_t ANow, const TSimPause& APause) {
  TActiveClock clock;
  clock.Start(AStart);
  if (APause.At >= AStart && ANow >= APause.At) {
    clock.Pause(APause.At);
    if (ANow >= APause.At + APause.Length) clock.Resume(APause.At + APause.Length);
  }
  return clock.Elapsed(ANow);
}
TWorst WorstError(const std::vector<TSimRow>& ARows, int AAtOnce, double AFromShare,
                  const TSimPause& APause = {}, std::vector<TLeft>* AShownDuringPause = nullptr) {
  const int count = static_cast<int>(ARows.size());
  std::vector<std::int64_t> start(count), end(count);
  std::vector<std::int64_t> slotFree(AAtOnce, 0);
  for (int row = 0; row < count; ++row) {
    auto slot = std::min_element(slotFree.begin(), slotFree.end());
    start[row] = *slot;
    end[row] = ARows[row].FailsAtOnce
                   ? start[row]
                   : start[row] + cStartUp +
                         static_cast<std::int64_t>(ARows[row].Duration / ARows[row].Speed);
    *slot = end[row];
  }
  const std::int64_t finish = *std::max_element(end.begin(), end.end());
  TWorst worst;
  // Working time to wall time: what starts at or after the pause starts after it.
  const auto wallOf = [&APause](std::int64_t ATime) {
    return APause.At >= 0 && ATime >= APause.At ? ATime + APause.Length : ATime;
  };
  const std::int64_t wallFinish = wallOf(finish);
  // The errors count from the share on; what a pause shows counts wherever the pause is.
  const auto from = static_cast<std::int64_t>(wallFinish * AFromShare);
  for (std::int64_t wall = APause.At >= 0 ? std::min(from, APause.At) : from; wall < wallFinish;
       wall += S / 10) {
    // The batch's working time: it stands still while paused.
    const bool paused = APause.At >= 0 && wall >= APause.At && wall < APause.At + APause.Length;
    const std::int64_t now = paused                                ? APause.At
                             : wall >= APause.At && APause.At >= 0 ? wall - APause.Length
                                                                   : wall;
    std::vector<TBatchRow> rows;
    std::vector<int> started;
    std::vector<TRunningRow> running;
    for (int row = 0; row < count; ++row) {
      const TSimRow& sim = ARows[row];
      // A row failing at once converts nothing.
      const std::int64_t current =
          sim.FailsAtOnce
              ? 0
              : std::clamp<std::int64_t>(
                    static_cast<std::int64_t>((now - start[row] - cStartUp) * sim.Speed), 0,
                    sim.Duration);
      const bool ended = end[row] <= now;
      rows.push_back(
          {true, sim.Duration, ConvertedShare(ended && !sim.FailsAtOnce, current, sim.Duration)});
      if (start[row] > now) continue;
      started.push_back(row);
      if (!ended)
        running.push_back({row, current, sim.Duration,
                           SettledTimeLeft(ActiveElapsed(wallOf(start[row]), wall, APause), current,
                                           sim.Duration)});
    }
    const TBatchView view = BatchViewOf(rows, started, running, ActiveElapsed(0, wall, APause));
    if (paused && AShownDuringPause) AShownDuringPause->push_back(view.TimeLeft);
    if (wall < from) continue;
    const std::int64_t shown = view.TimeLeft.value_or(-1);  // nothing shown: wholly wrong
    const double error = view.TimeLeft ? std::abs(static_cast<double>(shown - (finish - now))) /
                                             static_cast<double>(finish - now)
                                       : 1.0;
    if (error > worst.Error) worst = {error, now, shown, finish - now};
  }
  return worst;
}

}  // namespace

// The batch's time left over mixed batches (short and long rows, rows that fail at once, one or
// two at once, speeds that differ by a fifth from row to row): within a quarter of the real time
// left from a fifth of the batch on.
TEST(BatchProgress, TheBatchTimeLeftHoldsOverMixedBatches) {
  const struct {
    const char* Name;
    std::vector<TSimRow> Rows;
    int AtOnce;
  } cases[] = {
      {"short and long rows, one failing at once",
       {{5 * S, 6.0},
        {60 * S, 5.0},
        {3 * S, 6.5, true},
        {20 * S, 5.5},
        {8 * S, 6.0},
        {40 * S, 5.2}},
       1},
      {"failures at once first, then even rows",
       {{30 * S, 4.0, true}, {30 * S, 4.0, true}, {30 * S, 4.0}, {30 * S, 4.4}, {30 * S, 3.8}},
       1},
      {"a long first row converting while short ones pass beside it, two at once",
       {{120 * S, 4.0},
        {10 * S, 4.5},
        {10 * S, 4.2},
        {15 * S, 3.8, true},
        {5 * S, 4.6},
        {30 * S, 4.0}},
       2},
      {"a long last row after many short ones",
       {{4 * S, 5.0}, {6 * S, 5.5}, {5 * S, 5.0}, {3 * S, 6.0}, {4 * S, 5.2}, {90 * S, 4.6}},
       1},
      {"many short rows, some failing at once, two at once",
       {{6 * S, 1.5},
        {4 * S, 1.5, true},
        {8 * S, 1.6},
        {5 * S, 1.4},
        {7 * S, 1.5, true},
        {6 * S, 1.6},
        {9 * S, 1.4},
        {5 * S, 1.5}},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TWorst worst = WorstError(c.Rows, c.AtOnce, 0.2);
    EXPECT_LE(worst.Error, 0.25) << "at " << worst.At << " us: " << worst.Shown << " shown, "
                                 << worst.Real << " real";
  }
}

// A pause keeps the estimate: while the batch is paused its time left stands still (the clocks
// leave the pause out and nothing converts), and after it the estimate holds as well as without
// one. Pauses in a long row, between rows, and with two at once.
TEST(BatchProgress, APauseKeepsTheBatchTimeLeft) {
  const std::vector<TSimRow> mixed = {{5 * S, 6.0},  {60 * S, 5.0}, {3 * S, 6.5, true},
                                      {20 * S, 5.5}, {8 * S, 6.0},  {40 * S, 5.2}};
  const struct {
    const char* Name;
    int AtOnce;
    TSimPause Pause;
  } cases[] = {
      {"a minute's pause inside the long row", 1, {10 * S, 60 * S}},
      // The second row ends at 13.43 s: the third (failing at once) and fourth start after it.
      {"a short pause between rows", 1, {2 * cStartUp + 5 * S / 6 + 12 * S, 3 * S}},
      {"a long pause with two at once", 2, {12 * S, 300 * S}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<TLeft> shown;
    const TWorst worst = WorstError(mixed, c.AtOnce, 0.2, c.Pause, &shown);
    EXPECT_LE(worst.Error, 0.25) << "at " << worst.At << " us: " << worst.Shown << " shown, "
                                 << worst.Real << " real";
    ASSERT_GE(shown.size(), 10u);
    ASSERT_TRUE(shown.front().has_value());
    for (const TLeft& left : shown) EXPECT_EQ(left, shown.front());
  }
}

// Rows that failed at once add no converted media, a row stopped on the way its share; the time
// left is never below what a running row still needs by its own progress.
TEST(BatchProgress, TheBatchTimeLeftCountsWhatWasConverted) {
  const struct {
    const char* Name;
    std::vector<TBatchRow> Rows;
    std::vector<int> Started;
    std::vector<TRunningRow> Running;
    std::int64_t Elapsed;
    int Percent;
    TLeft Left;
  } cases[] = {
      {"a row failed at once is no throughput",
       {{true, 10 * S, 0.0}, {true, 10 * S}, {true, 10 * S}},
       {0, 1},
       {{1, 5 * S, 10 * S}},
       10 * S,
       50,
       30 * S},
      {"a row that failed half way counts its half",
       {{true, 10 * S, 0.5}, {true, 10 * S}},
       {0, 1},
       {{1, 5 * S, 10 * S}},
       10 * S,
       75,
       5 * S},
      {"a running row's own time left is the least shown",
       {{true, 10 * S}, {true, 10 * S}},
       {0, 1},
       {{1, 5 * S, 10 * S, 40 * S}},
       10 * S,
       75,
       40 * S},
      {"a running row's shorter time left changes nothing",
       {{true, 10 * S}, {true, 10 * S}},
       {0, 1},
       {{1, 5 * S, 10 * S, 1 * S}},
       10 * S,
       75,
       3333333},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TBatchView view = BatchViewOf(c.Rows, c.Started, c.Running, c.Elapsed);
    EXPECT_EQ(view.Percent, c.Percent);
    EXPECT_EQ(view.TimeLeft, c.Left);
  }
  EXPECT_EQ(ConvertedShare(true, 0, 0), 1.0);
  EXPECT_EQ(ConvertedShare(false, 5 * S, 10 * S), 0.5);
  EXPECT_EQ(ConvertedShare(false, 15 * S, 10 * S), 1.0);
  EXPECT_EQ(ConvertedShare(false, 5 * S, 0), 0.0);
}

// The batch's time left from the pace of the latest rows: a row the probe could not open weighs
// nothing, audio alone keeps its own pace, a row's end that its progress does not show still
// counts, and with two at once a lone last row goes faster, though not twice as fast, also than
// its own pace beside another row said.
TEST(BatchProgress, TheBatchTimeLeftFromThePaceOfTheLatestRows) {
  // A finished row that took ATook, of which ATail after its last progress.
  const auto finished = [](std::int64_t ADuration, std::int64_t ATook, std::int64_t ATail = 0,
                           bool AVideo = true) {
    return TBatchRow{true, ADuration, 1.0, false, ATook, ATail, AVideo};
  };
  const auto ahead = [](std::int64_t ADuration, bool AVideo = true) {
    return TBatchRow{true, ADuration, 1.0, false, -1, -1, AVideo};
  };
  // A row converting for AElapsed, its progress at ACurrent of ADuration since ASince ago.
  const auto running = [](int ARow, std::int64_t ACurrent, std::int64_t ADuration,
                          std::int64_t AElapsed, std::int64_t ASince = 0) {
    return TRunningRow{ARow, ACurrent, ADuration, std::nullopt, ASince, AElapsed};
  };
  const TBatchRow unreadable{true, -1, 1.0, true};
  // A row whose conversion started at the batch's start.
  const auto started = [](std::int64_t ADuration) {
    return TBatchRow{true, ADuration, 1.0, false, -1, -1, true, 0};
  };
  const struct {
    const char* Name;
    std::vector<TBatchRow> Rows;
    std::vector<int> Started;
    std::vector<TRunningRow> Running;
    std::int64_t Elapsed;
    int Slots;
    int Percent;
    TLeft Left;
  } cases[] = {
      {"a row ahead the probe could not open weighs nothing",
       {ahead(10 * S), unreadable, ahead(10 * S)},
       {0},
       {running(0, 5 * S, 10 * S, 5 * S)},
       5 * S,
       1,
       25,
       15 * S},
      {"the pace of the rows started last, not of the whole batch",
       {finished(40 * S, 20 * S), finished(20 * S, 20 * S), ahead(10 * S), ahead(10 * S)},
       {0, 1, 2},
       {running(2, 2 * S, 10 * S, 2 * S)},
       42 * S,
       1,
       77,
       18 * S},
      // The 2 s row took 10 s, most of it its own start and end: alone it would give a pace of a
      // fifth, and 70 s left.
      {"a short row that took long for its length does not set the pace of a long row after it",
       {finished(40 * S, 40 * S), finished(2 * S, 10 * S), ahead(30 * S)},
       {0, 1, 2},
       {running(2, 3 * S, 30 * S, 3 * S)},
       53 * S,
       1,
       62,
       31800000},
      {"audio alone converted fast does not speed up the video rows",
       {finished(10 * S, 10 * S), finished(60 * S, 1 * S, 0, false), ahead(10 * S),
        ahead(30 * S, false), ahead(10 * S)},
       {0, 1, 2},
       {running(2, 5 * S, 10 * S, 5 * S)},
       16 * S,
       1,
       62,
       15500000},
      {"a row whose progress is at its end still needs the end of a file",
       {finished(10 * S, 12 * S, 2 * S), ahead(10 * S)},
       {0, 1},
       {running(1, 10 * S, 10 * S, 11 * S, S / 2)},
       23 * S,
       1,
       100,
       3 * S / 2},
      // The 45 s row's own pace so far, beside the 20 s row, gives it 12 s; the 20 s row ends in
      // 3.3 s, and the 45 s row converts the rest alone, faster.
      {"two at once: a row that converted beside another goes faster alone than its pace so far",
       {started(20 * S), started(45 * S)},
       {0, 1},
       {{0, 15 * S, 20 * S, 3333333, 0, 10 * S}, {1, 27 * S, 45 * S, 12 * S, 0, 18 * S}},
       18 * S,
       2,
       64,
       9461592},
      {"two at once: a row that converted alone all along keeps its own pace",
       {started(45 * S)},
       {0},
       {{0, 27 * S, 45 * S, 12 * S, 0, 18 * S}},
       18 * S,
       2,
       60,
       12 * S},
      {"two at once: the lone last row goes faster by the square root of two",
       {finished(10 * S, 10 * S), ahead(20 * S)},
       {0, 1},
       {running(1, 10 * S, 20 * S, 10 * S)},
       20 * S,
       2,
       66,
       7071068},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TBatchView view = BatchViewOf(c.Rows, c.Started, c.Running, c.Elapsed, c.Slots);
    EXPECT_EQ(view.Percent, c.Percent);
    EXPECT_EQ(view.TimeLeft, c.Left);
  }
}

// The rows' remaining working times scheduled on the slots.
TEST(BatchProgress, ScheduledTimeLeftOnTheSlots) {
  const struct {
    const char* Name;
    std::vector<std::int64_t> Running, Ahead;
    int Slots;
    std::int64_t Left;
  } cases[] = {
      {"one slot: one row after the other", {10 * S}, {5 * S, 3 * S}, 1, 18 * S},
      {"two slots busy: side by side", {10 * S, 10 * S}, {}, 2, 10 * S},
      {"a row ahead takes the slot that comes free; the last one alone goes faster",
       {4 * S, 10 * S},
       {4 * S},
       2,
       8 * S + 1414214},
      {"a lone row of two slots", {10 * S}, {}, 2, 7071068},
      {"more rows converting than slots share them", {10 * S, 10 * S}, {}, 1, 20 * S},
      {"nothing left", {}, {}, 2, 0},
      {"a row with nothing left ends at once", {0}, {3 * S}, 1, 3 * S},
      // A file whose header claims an absurd length: the time left is long, never negative.
      {"more time than the clock holds is the longest time left",
       {std::numeric_limits<std::int64_t>::max()},
       {std::numeric_limits<std::int64_t>::max()},
       1,
       cLongestTimeLeft},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ScheduledTimeLeft(c.Running, c.Ahead, c.Slots), c.Left);
  }
}
