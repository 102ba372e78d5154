// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmark: how well the window's batch time left holds on a mixed batch (long and short video
// files, audio files, a file that fails at once), one at a time and 2 at once: every 100 ms the
// time left the window shows is compared with the real time left, known once the batch ended;
// from a fifth of the batch on, and over its last fifth alone.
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

// What a batch showed: its samples and its end, in the batch's working time.
struct TBatchRecord {
  std::vector<TSample> Samples;
  std::int64_t End = 0;
  int Done = 0;
};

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
  });
  sample.start();
  window.ButtonConvertClick();
  loop.exec();
  for (int row = 0; row < window.RowCount(); ++row)
    if (window.CellText(row, lcStatus) == "Done") ++record.Done;
  return record;
}

// The errors of the samples from AFromShare of the batch on, as shares of the real time left; a
// time left not shown counts as 1.
std::vector<double> Errors(const TBatchRecord& ARecord, double AFromShare) {
  std::vector<double> errors;
  for (const TSample& sample : ARecord.Samples) {
    const std::int64_t real = ARecord.End - sample.At;
    if (sample.At < ARecord.End * AFromShare || real <= 0) continue;
    errors.push_back(sample.Shown ? std::abs(static_cast<double>(*sample.Shown - real)) / real
                                  : 1.0);
  }
  std::sort(errors.begin(), errors.end());
  return errors;
}

// The largest difference, in seconds, between the shown and the real time left from AFromShare of
// the batch on (near its end, where a share of a few seconds left says little); a time left not
// shown counts as the whole real time left.
double WorstSeconds(const TBatchRecord& ARecord, double AFromShare) {
  double worst = 0;
  for (const TSample& sample : ARecord.Samples) {
    const std::int64_t real = ARecord.End - sample.At;
    if (sample.At < ARecord.End * AFromShare || real <= 0) continue;
    const std::int64_t off = sample.Shown ? std::abs(*sample.Shown - real) : real;
    worst = std::max(worst, off / 1e6);
  }
  return worst;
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
  std::printf("%-12s %6s %8s %10s %10s %10s %8s %12s %12s\n", "batch", "run", "length",
              "median err", "90 % err", "worst err", "in 25 %", "last 20 %", "last 20 %");
  std::printf("%-12s %6s %8s %10s %10s %10s %8s %12s %12s\n", "", "", "", "", "", "", "",
              "median err", "worst off");
  bool allDone = true;
  for (int atOnce : {1, 2}) {
    for (int run = 0; run < runs; ++run) {
      const fs::path output = root / ("out-" + std::to_string(atOnce) + "-" + std::to_string(run));
      fs::create_directories(output);
      const TBatchRecord record = RunBatch(inputs, output, atOnce);
      allDone = allDone && record.Done == static_cast<int>(inputs.size()) - 1;
      const std::vector<double> errors = Errors(record, 0.2);
      if (errors.empty()) continue;
      const auto within =
          std::count_if(errors.begin(), errors.end(), [](double AError) { return AError <= 0.25; });
      const std::vector<double> end = Errors(record, 0.8);
      std::printf("%-12s %6d %7.1fs %9.1f%% %9.1f%% %9.1f%% %7.0f%% %11.1f%% %11.1fs\n",
                  atOnce == 1 ? "one at once" : "two at once", run + 1, record.End / 1e6,
                  100 * errors[errors.size() / 2], 100 * errors[errors.size() * 9 / 10],
                  100 * errors.back(), 100.0 * within / errors.size(),
                  end.empty() ? 0.0 : 100 * end[end.size() / 2], WorstSeconds(record, 0.8));
    }
  }
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return allDone ? EXIT_SUCCESS : EXIT_FAILURE;
}
