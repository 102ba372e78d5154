// SPDX-License-Identifier: GPL-3.0-or-later
// The batch's time left over recorded batches: the rows' events of real mixed batches in the
// window (bench_timeleft recorded them: long and short video files, audio files, a file the probe
// could not open; one and two at once) are replayed into row records, and the time left the window
// would show every 100 ms is held against the real time left, known from the batch's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RunnerBatchView.h"

namespace {

constexpr std::int64_t S = 1000000;  // one second in microseconds

// One line of a recording: "start ROW AT", "p ROW AT CURRENT TOTAL", "end ROW AT STATUS".
struct TEvent {
  std::string Kind;
  int Row = -1;
  std::int64_t At = 0;
  std::int64_t A = 0, B = 0;
};

// A row as the probe found it.
struct TRecordedRow {
  std::int64_t Duration = -1;
  bool Opened = false;
  bool Video = false;
};
// A recorded batch: its rows, its events in the batch's working time, and when it ended.
struct TRecording {
  int Slots = 1;
  std::vector<TRecordedRow> Rows;
  std::vector<TEvent> Events;
  std::int64_t Finish = 0;
};

std::vector<TRecording> ReadRecordings(const std::string& APath) {
  std::ifstream file(APath);
  std::vector<TRecording> recordings;
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "slots") {
      recordings.emplace_back();
      fields >> recordings.back().Slots;
    } else if (kind == "row") {
      std::int64_t duration = -1;
      int opened = 0, video = 0;
      fields >> duration >> opened >> video;
      recordings.back().Rows.push_back({duration, opened != 0, video != 0});
    } else if (kind == "finish") {
      fields >> recordings.back().Finish;
    } else if (!kind.empty()) {
      TEvent event{kind};
      fields >> event.Row >> event.At >> event.A >> event.B;
      recordings.back().Events.push_back(event);
    }
  }
  return recordings;
}

// The user pauses the replayed batch at At of its working time for Length: the clocks of the batch
// and of its converting rows stand still, and everything after it comes Length later.
struct TPause {
  std::int64_t At = -1;
  std::int64_t Length = 0;
};

// How the time left held from a fifth of the batch on: the samples with at least cLastSeconds of
// real time left outside a quarter of it, the largest error as a share of the real time left
// (where at least cLastSeconds, and where at least cEndSeconds remain), and the largest difference
// in seconds below cLastSeconds. The end of the last file (the encoder's flush, the trailer),
// which no progress shows, took from 0.1 s to 5.5 s in the recorded batches.
constexpr std::int64_t cLastSeconds = 2 * S;
constexpr std::int64_t cEndSeconds = 5 * S;
struct THeld {
  int Samples = 0;
  int Missed = 0;
  double WorstError = 0;
  std::string Worst;
  double WorstBeforeEnd = 0;
  std::string WorstBeforeEndAt;
  std::int64_t WorstLastOff = 0;
  std::vector<std::optional<std::int64_t>> ShownPaused;
  // Looks at which the lone converting file was shown to need more than the whole batch.
  int FileOverBatch = 0;
};

THeld Replay(const TRecording& ARecording, const TPause& APause = {}) {
  const auto wall = [&APause](std::int64_t AAt) {
    return APause.At >= 0 && AAt >= APause.At ? AAt + APause.Length : AAt;
  };
  std::vector<TRowRecord> records(ARecording.Rows.size());
  for (std::size_t row = 0; row < records.size(); ++row) {
    records[row].Facts.Opened = ARecording.Rows[row].Opened;
    records[row].Facts.Duration = ARecording.Rows[row].Duration;
    records[row].Facts.HasVideo = ARecording.Rows[row].Video;
  }
  std::vector<int> started;
  std::vector<std::int64_t> startedAt(records.size(), 0);
  TActiveClock batch;
  batch.Start(0);
  bool paused = false;
  std::size_t next = 0;
  THeld held;
  const std::int64_t finish = wall(ARecording.Finish);
  for (std::int64_t now = 0; now < finish; now += S / 10) {
    if (APause.At >= 0 && !paused && now >= APause.At && now < APause.At + APause.Length) {
      paused = true;
      batch.Pause(APause.At);
      for (TRowRecord& record : records)
        if (record.Converting) record.Clock.Pause(APause.At);
    }
    if (paused && now >= APause.At + APause.Length) {
      paused = false;
      batch.Resume(APause.At + APause.Length);
      for (TRowRecord& record : records)
        if (record.Converting) record.Clock.Resume(APause.At + APause.Length);
    }
    for (; next < ARecording.Events.size() && wall(ARecording.Events[next].At) <= now; ++next) {
      const TEvent& event = ARecording.Events[next];
      TRowRecord& record = records[event.Row];
      const std::int64_t at = wall(event.At);
      if (event.Kind == "start") {
        started.push_back(event.Row);
        startedAt[event.Row] = at;
        // A row the probe could not open fails at once; the others convert.
        record.Converting = record.Facts.Opened;
        record.Status = record.Facts.Opened ? rsConverting : rsFail;
        record.Clock.Start(at);
        if (record.Converting) record.BatchStart = batch.Elapsed(at);
      } else if (event.Kind == "p") {
        record.Current = event.A;
        record.Total = event.B;
        record.ProgressAt = record.Clock.Elapsed(at);
      } else if (event.Kind == "end") {
        record.Converting = false;
        record.Status = static_cast<TRowStatus>(event.A);
        record.Clock.Pause(at);
        record.BatchEnd = batch.Elapsed(at);
      }
    }
    const TRunnerBatchView shown =
        RecordsBatchViewAt(records, started, batch, ARecording.Slots, -1, now);
    const TBatchView& view = shown.View;
    if (shown.RowTimeLeft && view.TimeLeft && *shown.RowTimeLeft > *view.TimeLeft)
      ++held.FileOverBatch;
    if (paused) held.ShownPaused.push_back(view.TimeLeft);
    // The real time left in working time, which a pause still ahead does not lengthen.
    const std::int64_t real = ARecording.Finish - batch.Elapsed(now);
    if (batch.Elapsed(now) < ARecording.Finish / 5 || paused) continue;
    const std::int64_t off = view.TimeLeft ? std::abs(*view.TimeLeft - real) : real;
    if (real < cLastSeconds) {
      held.WorstLastOff = std::max(held.WorstLastOff, off);
      continue;
    }
    ++held.Samples;
    const double error = static_cast<double>(off) / static_cast<double>(real);
    if (error > 0.25) ++held.Missed;
    const std::string at = "at " + std::to_string(now / 1000) +
                           " ms: " + std::to_string(view.TimeLeft.value_or(-1) / 1000) +
                           " ms shown, " + std::to_string(real / 1000) + " ms real";
    if (error > held.WorstError) {
      held.WorstError = error;
      held.Worst = at;
    }
    if (real >= cEndSeconds && error > held.WorstBeforeEnd) {
      held.WorstBeforeEnd = error;
      held.WorstBeforeEndAt = at;
    }
  }
  return held;
}

const std::vector<TRecording>& Recordings() {
  static const std::vector<TRecording> recordings =
      ReadRecordings(VORANDEL_TEST_DATA "/timeleft-mixed-batches.txt");
  return recordings;
}

}  // namespace

// From a fifth of the batch on, the samples with at least 2 s left within a quarter of the real
// time left, over all the recorded batches; where at least 5 s remain, none off by more than 60 %;
// over the last 2 s of each a difference of at most 2.5 s (the end of the last file, which its
// progress does not show, varies by as much); and the lone file never shown to need more than the
// batch.
// The batches were recorded on a shared machine whose load made the same file take up to 2.6 times
// as long from one batch to the next and changed the pace by up to half within a batch, which no
// estimate from the pace so far foresees: the rule reaches 73.0 % on them (69.6 % while a running
// row's own time left, at its pace beside the others, bounded the batch's as it stood; a pace over
// the rows of the last 10 s of work reached 68.8 %, with a time left two and a half times too long
// after a 2 s file that took 16 s; the throughput of the whole batch so far reached 56 %), and the
// test guards that.
TEST(TimeLeftRecordings, TheBatchTimeLeftHoldsOverRecordedMixedBatches) {
  ASSERT_GE(Recordings().size(), 10u);
  int samples = 0;
  int missed = 0;
  for (std::size_t i = 0; i < Recordings().size(); ++i) {
    const TRecording& recording = Recordings()[i];
    SCOPED_TRACE("batch " + std::to_string(i) + ", " + std::to_string(recording.Slots) +
                 " at once");
    const THeld held = Replay(recording);
    EXPECT_GT(held.Samples, 100);
    samples += held.Samples;
    missed += held.Missed;
    EXPECT_LE(held.WorstLastOff, 5 * S / 2);
    EXPECT_LE(held.WorstBeforeEnd, 0.6) << held.WorstBeforeEndAt;
    EXPECT_EQ(held.FileOverBatch, 0);
  }
  std::printf("%d of %d samples within a quarter\n", samples - missed, samples);
  EXPECT_GE(static_cast<double>(samples - missed) / samples, 0.73)
      << missed << " of " << samples << " samples missed";
}

// A pause in the middle of a recorded batch: the time left stands still while paused, and holds as
// well afterwards as without the pause.
TEST(TimeLeftRecordings, APauseInARecordedBatchKeepsItsTimeLeft) {
  for (const TRecording& recording : Recordings()) {
    SCOPED_TRACE(std::to_string(recording.Slots) + " at once");
    const THeld held = Replay(recording, {recording.Finish / 2, 120 * S});
    EXPECT_NEAR(held.Missed, Replay(recording).Missed, 1) << held.Worst;
    ASSERT_GE(held.ShownPaused.size(), 1000u);
    ASSERT_TRUE(held.ShownPaused.front().has_value());
    for (const auto& shown : held.ShownPaused) EXPECT_EQ(shown, held.ShownPaused.front());
  }
}

// Batches recorded later by a recorder that notes every progress of a row (also one that repeats
// the last) and the rows that start and end between two looks, nearer to what the window showed
// (the shares of the batches replayed are within 15 points of those bench_timeleft measured while
// they ran, five of six within 6): 3 one at once and 3 two at once, on a machine whose load went
// from 3 to 11. The rule reaches 85.6 % on them (71.4 % while a running row's own time left bounded
// the batch's as it stood, which kept the last row of two at once at the pace it had beside the
// other): the test guards that level.
TEST(TimeLeftRecordings, TheBatchTimeLeftHoldsOverBatchesRecordedAsTheWindowSawThem) {
  const std::vector<TRecording> recordings =
      ReadRecordings(VORANDEL_TEST_DATA "/timeleft-mixed-batches-2.txt");
  ASSERT_EQ(recordings.size(), 6u);
  int samples = 0;
  int missed = 0;
  for (std::size_t i = 0; i < recordings.size(); ++i) {
    SCOPED_TRACE("batch " + std::to_string(i) + ", " + std::to_string(recordings[i].Slots) +
                 " at once");
    const THeld held = Replay(recordings[i]);
    EXPECT_GT(held.Samples, 100);
    samples += held.Samples;
    missed += held.Missed;
    EXPECT_LE(held.WorstLastOff, 5 * S / 2);
    EXPECT_EQ(held.FileOverBatch, 0);
  }
  std::printf("%d of %d samples within a quarter\n", samples - missed, samples);
  EXPECT_GE(static_cast<double>(samples - missed) / samples, 0.855)
      << missed << " of " << samples << " samples missed";
}

// The same batches recorded on a quiet machine (nothing else running): 3 one at once, then 3 two at
// once. Without other load, a row left alone at the end of two at once converts 1.6 to 2 times as
// fast as beside the other; while a running row's own time left, at its pace beside the other,
// bounded the batch's as it stood, the batch's time left over the last seconds of two at once was
// up to 70 % too long, and 85.6 % of the samples of two at once (92.3 % of all) were within a
// quarter. The rule reaches 93.0 % of two at once and 95.7 % of all, and none off by more than
// 30 % where at least 5 s remain. What is left, all too long by 25 to 58 %: the last 2 to 5 s of
// two at once, where the lone row goes faster than the square root of two the schedule gives it;
// and in one at once the rows still ahead near the end (each with an end of file as long as the
// finished rows took, and an audio file costed at the pace of video, since the recording saw the
// audio files start and end between two looks and gives them no pace of their own).
TEST(TimeLeftRecordings, TheBatchTimeLeftHoldsOverBatchesRecordedOnAQuietMachine) {
  const std::vector<TRecording> recordings =
      ReadRecordings(VORANDEL_TEST_DATA "/timeleft-quiet-batches.txt");
  ASSERT_EQ(recordings.size(), 6u);
  int samples[2] = {0, 0};
  int missed[2] = {0, 0};
  for (std::size_t i = 0; i < recordings.size(); ++i) {
    SCOPED_TRACE("batch " + std::to_string(i) + ", " + std::to_string(recordings[i].Slots) +
                 " at once");
    const THeld held = Replay(recordings[i]);
    EXPECT_GT(held.Samples, 250);
    const int mode = recordings[i].Slots > 1 ? 1 : 0;
    samples[mode] += held.Samples;
    missed[mode] += held.Missed;
    EXPECT_LE(held.WorstLastOff, 3 * S / 2);
    EXPECT_LE(held.WorstBeforeEnd, 0.35) << held.WorstBeforeEndAt;
    EXPECT_EQ(held.FileOverBatch, 0);
  }
  const int all = samples[0] + samples[1];
  const int within = all - missed[0] - missed[1];
  std::printf("%d of %d samples within a quarter, %d of %d of two at once\n", within, all,
              samples[1] - missed[1], samples[1]);
  EXPECT_GE(static_cast<double>(within) / all, 0.955) << within << " of " << all;
  EXPECT_GE(static_cast<double>(samples[1] - missed[1]) / samples[1], 0.93)
      << missed[1] << " of " << samples[1] << " samples of two at once missed";
}
