// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmark: what worker processes cost. 20 short files converted one at a time through the batch
// runner in this process and in workers (the cost of a worker per file: the difference, per
// file); and 500 files probed in this process and in the probe worker. Medians of 3 runs each,
// taking turns.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AVCodecs.h"
#include "BatchRunner.h"
#include "EncoderConverters.h"
#include "FFLoad.h"
#include "FFLog.h"
#include "Fixtures.h"
#include "FloatingPoint.h"
#include "MainThread.h"
#include "ProbeWorker.h"
#include "WorkerConverters.h"

namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

constexpr int cConversions = 20;
constexpr int cProbes = 500;
constexpr int cRuns = 3;
// The preset every conversion uses, looked up by this name through FindAVCodec.
const char* const cPreset = "AVI - Audio Video Interleave (*.avi)";

// Sorts its own copy and takes the middle: with 3 runs, index 1, so one outlier on either side
// does not move it.
double Median(std::vector<double> AValues) {
  std::sort(AValues.begin(), AValues.end());
  return AValues[AValues.size() / 2];
}

double MsSince(TClock::time_point AStart) {
  return std::chrono::duration<double, std::milli>(TClock::now() - AStart).count();
}

// Emptied and recreated, so each batch writes into an empty folder.
fs::path FreshFolder(const fs::path& AFolder) {
  fs::remove_all(AFolder);
  fs::create_directories(AFolder);
  return AFolder;
}

// The files one at a time through the runner on AConverters; the wall time in ms, or a negative
// one when a row did not end "Done".
double ConvertAll(TRowConverters& AConverters, TFFDecoder& AProbe,
                  const std::vector<fs::path>& AInputs, const fs::path& AOutput) {
  // Rows are added before the clock starts, so only the conversion is timed.
  TBatchNotices notices;
  TBatchRunner runner(AConverters, AProbe, notices);
  for (const fs::path& input : AInputs) {
    TRowRecord row;
    row.Input = input.string();
    runner.Rows().push_back(row);
  }
  const auto start = TClock::now();
  // Every row is written to AOutput with the .avi extension, using the preset's default
  // selections.
  runner.Start(FixedPresetSource(
                   {DefaultSelectionsOf(*FindAVCodec(cPreset)), AOutput.string(), ".avi"}, false),
               1, false);
  // Steps the runner until it is idle; while it waits, the main thread runs calls posted to it for
  // up to 5 ms at a time.
  while (runner.Active())
    if (runner.Step() == bsWait) WaitForMainThreadCalls(std::chrono::milliseconds(5));
  const double ms = MsSince(start);
  // Checked after timing; a single row not Done turns the whole run into -1.
  for (const TRowRecord& row : runner.Rows())
    if (row.Status != rsDone) return -1;
  return ms;
}

double ProbeAll(const std::vector<fs::path>& AFiles,
                const std::function<bool(const fs::path&)>& AProbeOne) {
  const auto start = TClock::now();
  // The first file that fails ends the run with -1.
  for (const fs::path& file : AFiles)
    if (!AProbeOne(file)) return -1;
  return MsSince(start);
}

}  // namespace

int main() {
  TFloatingPointScope floatingPoint;
  SetMainThread();
  // Quiet logging keeps log output out of the timings.
  GetLogger().SetLogLevel(llQuiet);
  TFFEncoder encoder;
  TFFDecoder probe(nullptr);
  if (!encoder.LoadAVLib(ProgramFolder()) || !probe.LoadAVLib(ProgramFolder())) {
    std::fprintf(stderr, "%s\n", encoder.LastErrMsg().c_str());
    return EXIT_FAILURE;
  }
  const fs::path root = fs::temp_directory_path() / "vorandel-bench-worker";
  const fs::path in = FreshFolder(root / "in");
  std::vector<fs::path> conversions, probes;
  for (int i = 0; i < cConversions; ++i) {
    // 20 copies of one fixture under distinct names.
    conversions.push_back(in / ("clip" + std::to_string(i) + ".avi"));
    fs::copy_file(FixturePath(fxAviMpeg4Mp3), conversions.back());
  }
  const TFixture kinds[] = {fxAviMpeg4Mp3, fxMp4H264Aac, fxRealMediaRv10Ac3, fxWav, fxMp3};
  for (int i = 0; i < cProbes; ++i) {
    // Five kinds in turn: i % 5 gives each kind 100 copies, each keeping its fixture's extension.
    const TFixture kind = kinds[i % std::size(kinds)];
    probes.push_back(
        in / ("probe" + std::to_string(i) + fs::path(FixturePath(kind)).extension().string()));
    fs::copy_file(FixturePath(kind), probes.back());
  }

  std::vector<double> here, workers, probedHere, probedInWorker;
  TEncoderConverters inProcess(encoder, probe);
  TWorkerConverters inWorkers(encoder, probe);
  TProbeWorker probeWorker(encoder);
  // Each run measures all four in turn, so a slowdown during the session affects each about
  // equally.
  for (int run = 0; run < cRuns; ++run) {
    here.push_back(ConvertAll(inProcess, probe, conversions, FreshFolder(root / "out")));
    workers.push_back(ConvertAll(inWorkers, probe, conversions, FreshFolder(root / "out")));
    probedHere.push_back(ProbeAll(probes, [&probe](const fs::path& AFile) {
      return ProbeFactsOf(probe, AFile.string()).Opened;
    }));
    probedInWorker.push_back(ProbeAll(probes, [&probeWorker](const fs::path& AFile) {
      // While waiting on the worker, the main thread runs calls posted to it for up to 50 ms at a
      // time.
      return probeWorker
          .Probe(AFile.string(), [] { WaitForMainThreadCalls(std::chrono::milliseconds(50)); })
          .Facts.Opened;
    }));
  }
  const double hereMs = Median(here), workersMs = Median(workers);
  // The worker overhead per file: 2400 ms in workers against 2000 ms here gives 400 / 20 = 20 ms,
  // within the 30 ms target.
  const double perFile = (workersMs - hereMs) / cConversions;
  const double probeHereMs = Median(probedHere), probeWorkerMs = Median(probedInWorker);
  std::printf("medians of %d runs, taking turns\n", cRuns);
  std::printf("%-60s %10.1f ms\n", "20 x 2 s AVI, one at a time, in this process", hereMs);
  std::printf("%-60s %10.1f ms\n", "20 x 2 s AVI, one at a time, in workers", workersMs);
  std::printf("%-60s %10.1f ms   %s the 30 ms target\n", "cost of a worker per file", perFile,
              perFile <= 30 ? "within" : "OVER");
  std::printf("%-60s %10.1f ms\n", "500 files probed in this process", probeHereMs);
  std::printf("%-60s %10.1f ms\n", "500 files probed in the probe worker", probeWorkerMs);
  // For example 1050 ms against 1000 ms gives 1.05, within the 1.10 target.
  const double ratio = probeWorkerMs / probeHereMs;
  std::printf("%-60s %10.2f   %s the 1.10 target\n", "probe worker / this process", ratio,
              ratio <= 1.10 ? "within" : "OVER");
  // The error_code overload reports a failed cleanup there instead of throwing.
  std::error_code ignored;
  fs::remove_all(root, ignored);
  // Each conversion run is checked on its own; the probe runs are checked through their medians.
  const bool all = std::all_of(here.begin(), here.end(), [](double A) { return A >= 0; }) &&
                   std::all_of(workers.begin(), workers.end(), [](double A) { return A >= 0; }) &&
                   probeHereMs >= 0 && probeWorkerMs >= 0;
  return all ? EXIT_SUCCESS : EXIT_FAILURE;
}
