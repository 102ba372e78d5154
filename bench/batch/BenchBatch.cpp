// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmark: 20 short files through the window's batch against vorandel-cli (one process per
// file and one process for all), with the batch's per-row overhead and the GUI's responsiveness;
// and both converting 2 files at once against one at a time, in wall and CPU time.
#include <sys/resource.h>

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "FloatingPoint.h"
#include "QtMainThread.h"
#include "ScriptedDialogs.h"
#include "TempConfigFolder.h"
#include "Unit1.h"
#include "Unit4.h"
#include "WindowDriver.h"

namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

constexpr int cFiles = 20;
constexpr int cRuns = 3;  // of each way of converting the 20 whole, for the median
const char* const cPreset = "AVI - Audio Video Interleave (*.avi)";

// The run whose key is the median of the runs' keys.
template <class TRun, class TKey>
TRun Median(std::vector<TRun> ARuns, TKey AKey) {
  std::sort(ARuns.begin(), ARuns.end(),
            [&](const TRun& A, const TRun& B) { return AKey(A) < AKey(B); });
  return ARuns[ARuns.size() / 2];
}

double MsBetween(TClock::time_point AFrom, TClock::time_point ATo) {
  return std::chrono::duration<double, std::milli>(ATo - AFrom).count();
}

// A fresh empty folder under the temporary folder.
fs::path FreshFolder(const fs::path& ARoot, const std::string& AName) {
  const fs::path folder = ARoot / AName;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// The CPU time (user and system) used so far by this process (RUSAGE_SELF), or by its children
// that were waited for (RUSAGE_CHILDREN), in ms.
double CpuMs(int AWho) {
  rusage usage{};
  getrusage(AWho, &usage);
  const auto ms = [](const timeval& ATime) { return ATime.tv_sec * 1e3 + ATime.tv_usec / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Wall and CPU time of a run.
struct TTimes {
  double WallMs = 0;
  double CpuMs = 0;
  TTimes& operator+=(const TTimes& A) {
    WallMs += A.WallMs;
    CpuMs += A.CpuMs;
    return *this;
  }
};

// Runs one command line, its output discarded.
TTimes TimedRun(const std::string& ACommand) {
  const double cpu = CpuMs(RUSAGE_CHILDREN);
  const auto start = TClock::now();
  const int status = std::system((ACommand + " >/dev/null 2>&1").c_str());
  const TTimes times{MsBetween(start, TClock::now()), CpuMs(RUSAGE_CHILDREN) - cpu};
  if (status != 0) std::fprintf(stderr, "failed (%d): %s\n", status, ACommand.c_str());
  return times;
}

std::string CliCommand(const fs::path& AOutput, const std::vector<fs::path>& AInputs,
                       int AJobs = 1) {
  std::string command = std::string(VORANDEL_CLI) + " convert --preset '" + cPreset + "' --jobs " +
                        std::to_string(AJobs) + " -o '" + AOutput.string() + "'";
  for (const fs::path& input : AInputs) command += " '" + input.string() + "'";
  return command;
}

// What the window's batch measured.
struct TWindowFigures {
  double TotalMs = 0;         // Convert pressed .. completion message shown
  double CpuMs = 0;           // CPU time of the process meanwhile
  double EngineSumMs = 0;     // sum over rows of start returned .. terminate notification
  double MaxLoopGapMs = 0;    // longest gap between two ticks of a 5 ms timer
  double MaxProgressMs = 0;   // longest progress handler
  double StartTickSumMs = 0;  // sum of the timer ticks that started a row (probe, request, start)
  double MaxStartTickMs = 0;
  int ProgressCalls = 0;
  int RowsDone = 0;
  int RowsTimed = 0;
};

// The batch with "Convert up to AAtOnce files at once". The times of single rows are taken only
// with one at a time.
TWindowFigures RunWindowBatch(const std::vector<fs::path>& AInputs, const fs::path& AOutput,
                              int AAtOnce) {
  TScriptedDialogs dialogs;
  TForm1 form;
  TWindowFigures figures;
  if (!form.LibrariesLoaded()) return figures;
  TForm1Driver window(form);
  window.Form4->SpinFilesAtOnce->setValue(AAtOnce);
  form.show();
  const int preset = window.ComboOutputFormat->findText(cPreset);
  window.ComboOutputFormat->setCurrentIndex(preset);
  emit window.ComboOutputFormat->activated(preset);
  window.EditOutputFolder->setText(QString::fromStdString(AOutput.string()));
  dialogs.FilesToOpen.assign(AInputs.begin(), AInputs.end());
  window.ButtonAddFileClick();

  // A row's engine run: from the return of the call that started it (Convert or a timer tick,
  // whichever left the encoder working on a new row) to the entry of its terminate handler.
  int startedRow = -1;
  TClock::time_point rowStart;
  auto noteStart = [&] {
    if (AAtOnce > 1) return;
    if (window.ListviewItem() != startedRow && window.Vextor.Working() &&
        !window.Vextor.Terminated()) {
      startedRow = window.ListviewItem();
      rowStart = TClock::now();
    }
  };
  // The window's tick runs inside a timed wrapper; a tick that started a row is the row's
  // probe, request and start.
  QObject::disconnect(window.TimerConvertAgain, nullptr, &form, nullptr);
  QObject::connect(window.TimerConvertAgain, &QTimer::timeout, &form, [&] {
    const int before = startedRow;
    const auto start = TClock::now();
    window.TimerConvertAgainTimer();
    noteStart();
    if (startedRow != before) {
      const double ms = MsBetween(start, rowStart);
      figures.StartTickSumMs += ms;
      figures.MaxStartTickMs = std::max(figures.MaxStartTickMs, ms);
    }
  });
  window.Encoders.SetOnTerminate([&](TObject* ASender, const TTerminateInfo& AInfo) {
    if (AInfo.TaskIndex >= 0 && startedRow >= 0) {
      figures.EngineSumMs += MsBetween(rowStart, TClock::now());
      ++figures.RowsTimed;
    }
    window.VextorTerminate(ASender, AInfo);
  });
  window.Encoders.SetOnProgress([&](TObject* ASender, PProgressInfo AInfo) {
    const auto start = TClock::now();
    window.VextorProgress(ASender, AInfo);
    figures.MaxProgressMs = std::max(figures.MaxProgressMs, MsBetween(start, TClock::now()));
    ++figures.ProgressCalls;
  });

  QEventLoop loop;
  QTimer watch;
  watch.setTimerType(Qt::PreciseTimer);
  watch.setInterval(5);
  TClock::time_point lastTick;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    const auto now = TClock::now();
    figures.MaxLoopGapMs = std::max(figures.MaxLoopGapMs, MsBetween(lastTick, now));
    lastTick = now;
    if (!dialogs.Informations.empty()) loop.quit();
  });
  const auto giveUp = TClock::now() + std::chrono::minutes(5);
  QTimer guard;
  QObject::connect(&guard, &QTimer::timeout, [&] {
    if (TClock::now() > giveUp) loop.quit();
  });
  guard.start(1000);

  const double cpu = CpuMs(RUSAGE_SELF);
  const auto start = TClock::now();
  lastTick = start;
  watch.start();
  window.ButtonConvertClick();
  noteStart();
  loop.exec();
  const std::vector<std::string>& infos = dialogs.Informations;
  const auto end = TClock::now();
  figures.TotalMs = MsBetween(start, end);
  figures.CpuMs = CpuMs(RUSAGE_SELF) - cpu;
  if (infos.empty() || infos.front() != "All Conversions Completed")
    std::fprintf(stderr, "the batch did not complete: %s\n",
                 infos.empty() ? "(no message)" : infos.front().c_str());
  for (int row = 0; row < window.RowCount(); ++row)
    if (window.CellText(row, lcStatus) == "Done") ++figures.RowsDone;
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  TFloatingPointScope floatingPoint;
  TTempConfigFolder config;
  QApplication application(argc, argv);
  TQtMainThreadWaker waker;

  const fs::path root = fs::temp_directory_path() / "vorandel-bench-batch";
  const fs::path inputs = FreshFolder(root, "in");
  std::vector<fs::path> files;
  for (int i = 0; i < cFiles; ++i) {
    files.push_back(inputs / ("clip" + std::to_string(i) + ".avi"));
    fs::copy_file(FixturePath(fxAviMpeg4Mp3), files.back());
  }

  // One at a time and 2 at once take turns, cRuns times each, and the run of median wall time
  // counts: the machine may be shared.
  std::vector<TWindowFigures> windowRuns, windowTwoRuns;
  std::vector<TTimes> allInOneRuns, allTwoRuns;
  for (int run = 0; run < cRuns; ++run) {
    windowRuns.push_back(RunWindowBatch(files, FreshFolder(root, "window"), 1));
    windowTwoRuns.push_back(RunWindowBatch(files, FreshFolder(root, "window-2"), 2));
    allInOneRuns.push_back(TimedRun(CliCommand(FreshFolder(root, "cli-all"), files)));
    allTwoRuns.push_back(TimedRun(CliCommand(FreshFolder(root, "cli-all-2"), files, 2)));
  }
  const auto byTotal = [](const TWindowFigures& A) { return A.TotalMs; };
  const auto byWall = [](const TTimes& A) { return A.WallMs; };
  const TWindowFigures window = Median(windowRuns, byTotal);
  const TWindowFigures windowTwo = Median(windowTwoRuns, byTotal);
  const TTimes allInOne = Median(allInOneRuns, byWall);
  const TTimes allTwo = Median(allTwoRuns, byWall);

  const fs::path perFileOut = FreshFolder(root, "cli-each");
  TTimes perFile;
  for (const fs::path& file : files) perFile += TimedRun(CliCommand(perFileOut, {file}));

  const double overheadMs = (window.TotalMs - window.EngineSumMs) / cFiles;
  std::printf("%d copies of a 2 s AVI, preset \"%s\"; the 20 whole: median of %d runs\n", cFiles,
              cPreset, cRuns);
  std::printf("%-52s %10s %10s\n", "measure", "wall", "cpu");
  const auto times = [](const char* AWhat, double AWallMs, double ACpuMs) {
    std::printf("%-52s %10.1f %10.1f ms\n", AWhat, AWallMs, ACpuMs);
  };
  times("window batch total (Convert .. completion message)", window.TotalMs, window.CpuMs);
  times("window batch total, 2 files at once", windowTwo.TotalMs, windowTwo.CpuMs);
  std::printf("%-52s %10.1f ms\n", "window: sum of engine runs (start .. terminate)",
              window.EngineSumMs);
  std::printf("%-52s %10.1f ms\n", "window: overhead per row", overheadMs);
  std::printf("%-52s %10.1f ms\n", "window: mean timer tick starting a row",
              window.StartTickSumMs / (cFiles - 1));
  std::printf("%-52s %10.1f ms\n", "window: longest timer tick starting a row",
              window.MaxStartTickMs);
  times("cli: one process per file, total", perFile.WallMs, perFile.CpuMs);
  times("cli: one process for all 20, total", allInOne.WallMs, allInOne.CpuMs);
  times("cli: one process for all 20, --jobs 2", allTwo.WallMs, allTwo.CpuMs);
  std::printf("%-52s %10.1f ms\n", "GUI: longest gap between 5 ms timer ticks",
              window.MaxLoopGapMs);
  std::printf("%-52s %10.1f ms\n", "GUI: longest gap, 2 files at once", windowTwo.MaxLoopGapMs);
  std::printf("%-52s %10.2f ms\n", "GUI: longest progress handler", window.MaxProgressMs);
  std::printf("%-52s %10d\n", "progress handler calls", window.ProgressCalls);
  std::printf("%-52s %7d/%d\n", "rows Done / rows timed", window.RowsDone, window.RowsTimed);
  std::printf("%-52s %7d/%d\n", "rows Done, 2 files at once", windowTwo.RowsDone, cFiles);
  // 2 at once should take at most 0.65 of the wall time of one at a time.
  const auto ratio = [](const char* AWhat, double ATwo, double AOne) {
    const double r = AOne > 0 ? ATwo / AOne : 0;
    std::printf("%-52s %10.2f   %s the 0.65 target\n", AWhat, r, r <= 0.65 ? "within" : "OVER");
  };
  ratio("20 short files, 2 at once / one at a time: cli", allTwo.WallMs, allInOne.WallMs);
  ratio("20 short files, 2 at once / one at a time: window", windowTwo.TotalMs, window.TotalMs);
  std::printf("overhead per row %s the 150 ms budget\n", overheadMs <= 150 ? "within" : "OVER");
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return window.RowsDone == cFiles && windowTwo.RowsDone == cFiles ? EXIT_SUCCESS : EXIT_FAILURE;
}
