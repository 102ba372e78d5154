// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmark: how well the window's batch time left holds on a mixed batch (long and short video
// files, audio files, a file that fails at once), one at a time and 2 at once: every 100 ms the
// time left the window shows is compared with the real time left, known once the batch ended.
// Usage: bench_timeleft [RUNS [RECORDING]]: RUNS batches per mode (3); RECORDING is a file the
// rows' events are written to, as the time-left table test replays them.
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FFLoad.h"
#include "Fixtures.h"
#include "FloatingPoint.h"
#include "MediaWriter.h"
#include "QtMainThread.h"
#include "RunnerBatchView.h"
#include "ScriptedDialogs.h"
#include "TempConfigFolder.h"
#include "Unit1.h"
#include "Unit4.h"
#include "WindowDriver.h"

namespace {

namespace fs = std::filesystem;

const char* const cPreset = "PS3 Video (*.mp4)";  // H.264 at 720x480: seconds per file
constexpr int cRuns = 3;

// A shown time left at a moment of the batch's working time.
struct TSample {
  std::int64_t At;
  std::optional<std::int64_t> Shown;
};

// What a batch showed: its samples and its end, in the batch's working time, and its rows' events
// in the form the time-left table test replays (tests/app/data/timeleft-*.txt).
struct TBatchRecord {
  std::vector<TSample> Samples;
  std::int64_t End = 0;
  int Done = 0;
  std::string Events;
};

// A row as the recording last saw it.
struct TSeenRow {
  bool Started = false;
  bool Converting = false;
  bool Ended = false;
  std::int64_t Current = 0, Total = 0, ProgressAt = 0;
};

// Appends to AEvents what changed in the rows since ASeen: "start ROW AT" when the batch started
// a row, "p ROW AT CURRENT TOTAL" when a progress came (also one that repeats the last, which
// still moves the time the row's end is counted from), "end ROW AT STATUS" when its conversion
// ended, also for a row that started and ended between two looks (a row started, with several at
// once, may still be prepared: it has not ended before it has an end status); times in the batch's
// working time.
void RecordEvents(const TBatchRunner& ABatch, std::int64_t ANow, std::vector<TSeenRow>& ASeen,
                  std::string& AEvents) {
  const std::int64_t batchNow = ABatch.BatchClock().Elapsed(ANow);
  const std::vector<TRowRecord>& rows = ABatch.Rows();
  ASeen.resize(rows.size());
  const auto line = [&AEvents](const std::string& AText) { AEvents += AText + "\n"; };
  for (std::size_t row = 0; row < rows.size(); ++row) {
    const TRowRecord& record = rows[row];
    TSeenRow& seen = ASeen[row];
    const std::int64_t start = batchNow - record.Clock.Elapsed(ANow);
    const bool started = std::find(ABatch.StartedRows().begin(), ABatch.StartedRows().end(),
                                   static_cast<int>(row)) != ABatch.StartedRows().end();
    if (started && !seen.Started)
      line("start " + std::to_string(row) + " " +
           std::to_string(record.Converting ? start : batchNow));
    if (record.Converting && (record.Current != seen.Current || record.Total != seen.Total ||
                              record.ProgressAt != seen.ProgressAt))
      line("p " + std::to_string(row) + " " + std::to_string(start + record.ProgressAt) + " " +
           std::to_string(record.Current) + " " + std::to_string(record.Total));
    const bool ended =
        started && !record.Converting && record.Status != rsNone && record.Status != rsConverting;
    if (ended && !seen.Ended)
      line("end " + std::to_string(row) + " " + std::to_string(batchNow) + " " +
           std::to_string(static_cast<int>(record.Status)));
    seen = {started, record.Converting, ended, record.Current, record.Total, record.ProgressAt};
  }
}

TBatchRecord RunBatch(const std::vector<TPathFileName>& AInputs, const fs::path& AOutput,
                      int AAtOnce) {
  TScriptedDialogs dialogs;
  TForm1 form;
  TBatchRecord record;
  if (!form.LibrariesLoaded()) return record;
  TForm1Driver window(form);
  window.Form4->SpinFilesAtOnce->setValue(AAtOnce);
  form.show();
  const int preset = window.ComboOutputFormat->findText(cPreset);
  window.ComboOutputFormat->setCurrentIndex(preset);
  emit window.ComboOutputFormat->activated(preset);
  window.EditOutputFolder->setText(QString::fromStdString(AOutput.string()));
  dialogs.FilesToOpen = AInputs;
  window.ButtonAddFileClick();

  record.Events = "slots " + std::to_string(AAtOnce) + "\n";
  for (const TRowRecord& row : window.Batch.Rows())
    record.Events += "row " + std::to_string(row.Facts.Opened ? row.Facts.Duration : -1) + " " +
                     std::to_string(row.Facts.Opened) + " " + std::to_string(row.Facts.HasVideo) +
                     "\n";
  std::vector<TSeenRow> seen;
  QEventLoop loop;
  QTimer sample;
  sample.setInterval(100);
  QObject::connect(&sample, &QTimer::timeout, [&] {
    if (!dialogs.Informations.empty()) {
      loop.quit();
      return;
    }
    if (!window.Batch.Active()) return;
    const std::int64_t now = SteadyNow();
    record.Samples.push_back({window.Batch.BatchClock().Elapsed(now),
                              RunnerBatchViewAt(window.Batch, now).View.TimeLeft});
    record.End = window.Batch.BatchClock().Elapsed(now);
    RecordEvents(window.Batch, now, seen, record.Events);
  });
  sample.start();
  window.ButtonConvertClick();
  loop.exec();
  // The rows still converting at the last sample ended with the batch.
  for (std::size_t row = 0; row < seen.size(); ++row)
    if (seen[row].Converting)
      record.Events += "end " + std::to_string(row) + " " + std::to_string(record.End) + " " +
                       std::to_string(static_cast<int>(window.Batch.Rows()[row].Status)) + "\n";
  record.Events += "finish " + std::to_string(record.End) + "\n";
  for (int row = 0; row < window.RowCount(); ++row)
    if (window.CellText(row, lcStatus) == "Done") ++record.Done;
  return record;
}

// Where the time left is compared: from a fifth of the batch on. Below cLastSeconds of real time
// left, a share of it says little; there the difference in seconds is reported instead.
constexpr double cFromShare = 0.2;
constexpr std::int64_t cLastSeconds = 2000000;

// How the shown time left held in a batch: the share of the samples with at least cLastSeconds
// left that were within a quarter of the real time left, the worst of their errors as a share,
// and the worst difference in seconds over the last cLastSeconds. A time left not shown is wholly
// wrong.
struct TAccuracy {
  double Within = 0;
  double WorstError = 0;
  double WorstLastSeconds = 0;
};

TAccuracy AccuracyOf(const TBatchRecord& ARecord) {
  TAccuracy accuracy;
  int count = 0;
  int within = 0;
  for (const TSample& sample : ARecord.Samples) {
    const std::int64_t real = ARecord.End - sample.At;
    if (sample.At < ARecord.End * cFromShare || real <= 0) continue;
    const double off = sample.Shown ? std::abs(static_cast<double>(*sample.Shown - real))
                                    : static_cast<double>(real);
    if (real < cLastSeconds) {
      accuracy.WorstLastSeconds = std::max(accuracy.WorstLastSeconds, off / 1e6);
      continue;
    }
    ++count;
    within += off <= 0.25 * real;
    accuracy.WorstError = std::max(accuracy.WorstError, off / real);
  }
  accuracy.Within = count > 0 ? static_cast<double>(within) / count : 0;
  return accuracy;
}

double Median(std::vector<double> AValues) {
  std::sort(AValues.begin(), AValues.end());
  return AValues.empty() ? 0 : AValues[AValues.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  TFloatingPointScope floatingPoint;
  TTempConfigFolder config;
  QApplication application(argc, argv);
  TQtMainThreadWaker waker;

  const fs::path root = fs::temp_directory_path() / "vorandel-bench-timeleft";
  fs::remove_all(root);
  fs::create_directories(root / "in");
  if (!FFLoader().Load(TLibraries::All())) {
    std::fprintf(stderr, "%s\n", FFLoader().LastErrMsg().c_str());
    return EXIT_FAILURE;
  }
  // Long and short video files, audio files and a file that fails at once.
  std::vector<TPathFileName> inputs;
  const double seconds[] = {30, 4, 12, 45, 2, 20};
  for (double length : seconds) {
    inputs.push_back((root / "in" / ("clip" + std::to_string(int(length)) + ".avi")).string());
    WriteMedia(inputs.back(), {"avi",
                               TVideoSpec{"mpeg4", 320, 240, {25, 1}, AV_PIX_FMT_YUV420P, {}},
                               TAudioSpec{"libmp3lame", 44100, 2},
                               length,
                               {}});
  }
  inputs.insert(inputs.begin() + 2, FixturePath(fxTextAsRm));
  inputs.insert(inputs.begin() + 4, FixturePath(fxMp3));
  inputs.push_back(FixturePath(fxWav));
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : cRuns;

  std::printf("%zu files (113 s of video in 6, 2 audio files, 1 unreadable), preset \"%s\"\n",
              inputs.size(), cPreset);
  std::printf(
      "compared from %.0f %% of the batch on; as a share where at least %.0f s remain, "
      "in seconds below\n",
      100 * cFromShare, cLastSeconds / 1e6);
  std::printf("%-12s %6s %8s %10s %12s %14s\n", "batch", "run", "length", "in 25 %", "worst error",
              "worst off, end");
  std::FILE* recording = argc > 2 ? std::fopen(argv[2], "w") : nullptr;
  bool allDone = true;
  for (int atOnce : {1, 2}) {
    std::vector<double> within, worst, worstEnd;
    const char* name = atOnce == 1 ? "one at once" : "two at once";
    for (int run = 0; run < runs; ++run) {
      const fs::path output = root / ("out-" + std::to_string(atOnce) + "-" + std::to_string(run));
      fs::create_directories(output);
      const TBatchRecord record = RunBatch(inputs, output, atOnce);
      allDone = allDone && record.Done == static_cast<int>(inputs.size()) - 1;
      if (recording) std::fputs(record.Events.c_str(), recording);
      const TAccuracy accuracy = AccuracyOf(record);
      within.push_back(accuracy.Within);
      worst.push_back(accuracy.WorstError);
      worstEnd.push_back(accuracy.WorstLastSeconds);
      std::printf("%-12s %6d %7.1fs %9.0f%% %11.0f%% %13.1fs\n", name, run + 1, record.End / 1e6,
                  100 * accuracy.Within, 100 * accuracy.WorstError, accuracy.WorstLastSeconds);
      std::fflush(stdout);
    }
    std::printf("%-12s %6s %8s %9.0f%% %11.0f%% %13.1fs\n", name, "median", "",
                100 * Median(within), 100 * Median(worst), Median(worstEnd));
  }
  if (recording) std::fclose(recording);
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return allDone ? EXIT_SUCCESS : EXIT_FAILURE;
}
