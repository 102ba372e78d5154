// SPDX-License-Identifier: GPL-3.0-or-later
// Engine speed and memory against the minimal transcoder, on sources made once with the fixtures'
// writer: 720p H.264 + AAC and CIF RealMedia (RealVideo 2.0 + AC-3) converted as they are, and
// the workloads users run: a 360p H.264 + AAC source and a CIF RealMedia one (both with 48 kHz
// sound) through the AVI preset's settings with the sound resampled to 44.1 kHz stereo, and the
// 360p source through x264 into MP4. Each conversion runs in a child process: the engine as it
// runs jobs (decoding ahead where it decides to), the engine with decoding on the loop's thread,
// the engine decoding ahead wherever it may, the minimal transcoder, and the minimal transcoder
// with its decoding on a second thread (what a second thread and the simplest hand-over cost on
// the machine by themselves). Per row: the median wall time and CPU time (user + system) of the
// runs and their ratios against the minimal transcoder, the peak resident memory of the
// children, with one and with automatic threads, how busy the rest of the machine was
// meanwhile (in cores), and the engine's best run against the minimal's: on a host whose other
// guests now and then slow a run by a tenth or more, the medians of a few runs carry that noise.
//   bench_engine [RUNS [ROW]]      the table, RUNS runs per cell (default 3); ROW: only the rows
//                                  whose source or workload name contains ROW
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "FFLoad.h"
#include "FFLog.h"
#include "MachineTimes.h"
#include "MediaWriter.h"
#include "MinimalTranscode.h"
#include "job/FFmpegJob.h"
#include "options/FFmpegOptionText.h"

namespace {

struct TSource {
  const char* Name;
  const char* File;  // in the temporary folder
  TMediaSpec Spec;
};

const TSource Sources[] = {
    {"720p H.264+AAC",
     "vorandel-bench-720p-h264-20s.mp4",
     {"mp4",
      TVideoSpec{"libx264", 1280, 720, {30, 1}, AV_PIX_FMT_YUV420P, {{"preset", "veryfast"}}},
      TAudioSpec{"aac", 44100, 2},
      20.0,
      {}}},
    {"CIF RealMedia",
     "vorandel-bench-cif-rv20-60s.rm",
     {"rm",
      TVideoSpec{"rv20", 352, 288, {25, 1}, AV_PIX_FMT_YUV420P, {{"b", "800000"}}},
      TAudioSpec{"ac3", 48000, 2},
      60.0,
      {}}},
    {"360p H.264+AAC48",
     "vorandel-bench-360p-h264-aac48k-30s.mp4",
     {"mp4",
      TVideoSpec{"libx264", 640, 360, {30, 1}, AV_PIX_FMT_YUV420P, {{"preset", "veryfast"}}},
      TAudioSpec{"aac", 48000, 2},
      30.0,
      {}}},
    {"CIF RealMedia 30s",
     "vorandel-bench-cif-rv20-ac3-30s.rm",
     {"rm",
      TVideoSpec{"rv20", 352, 288, {25, 1}, AV_PIX_FMT_YUV420P, {{"b", "800000"}}},
      TAudioSpec{"ac3", 48000, 2},
      30.0,
      {}}},
};

struct TWorkload {
  const char* Name;
  const char* Extension;
  const char* EngineOptions;  // option lines
  TMinimalSettings Minimal;   // the same settings for the minimal transcoder
};

const TWorkload Workloads[] = {
    {"AVI mpeg4+mp3",
     "avi",
     "vcodec=mpeg4\nb=1000000\nacodec=libmp3lame\nab=128000",
     {"", "", "mpeg4", "libmp3lame", 1000000, 128000, 0, 0, 0, 0, 0, {}}},
    {"MP4 x264 medium+aac",
     "mp4",
     "vcodec=libx264\npreset=medium\nacodec=aac\nab=128000",
     {"", "", "libx264", "aac", 0, 128000, 0, 0, 0, 0, 0, {{"preset", "medium"}}}},
    // The AVI and MP4 presets' settings, with the sound at 44.1 kHz stereo.
    {"AVI preset 44.1k",
     "avi",
     "vcodec=mpeg4\nb=6000000\nacodec=libmp3lame\nab=128000\nar=44100\nac=2",
     {"", "", "mpeg4", "libmp3lame", 6000000, 128000, 0, 0, 44100, 2, 0, {}}},
    {"MP4 x264+aac 44.1k",
     "mp4",
     "vcodec=libx264\nb=6000000\nacodec=aac\nab=128000\nar=44100\nac=2",
     {"", "", "libx264", "aac", 6000000, 128000, 0, 0, 44100, 2, 0, {}}},
};

// The table's rows: a source through a workload.
struct TRow {
  int Source, Workload;
};
const TRow Rows[] = {
    {0, 0}, {0, 1}, {1, 0}, {1, 1},  // the sources as they are
    {2, 2}, {3, 2}, {2, 3},          // resampled to 44.1 kHz
};

enum TMode { mdEngine, mdSerial, mdAhead, mdMinimal, mdMinimalThread, mdCount };
const char* const ModeNames[] = {"engine", "serial", "ahead", "minimal", "minimal threaded"};
// How the engine's modes decode.
const TDecodeAhead ModeDecoding[] = {daWherePays, daNever, daAlways};

std::string SourceFile(int ASource) {
  return (std::filesystem::temp_directory_path() / Sources[ASource].File).string();
}

void MakeSource(int ASource) {
  const std::string file = SourceFile(ASource);
  if (std::filesystem::exists(file)) return;
  std::printf("generating %s ...\n", file.c_str());
  std::fflush(stdout);
  WriteMedia(file, Sources[ASource].Spec);
}

// Child: one conversion by the engine.
int RunEngine(const TWorkload& AWork, const std::string& AIn, const std::string& AOut, int AThreads,
              TDecodeAhead ADecodeAhead) {
  TCustomFFmpeg job(4);
  job.FDecodeAhead = ADecodeAhead;
  const auto set = [&job](const std::string& n, const std::string& v) { job.SetExtOption(n, v); };
  const std::string threads = "threads=" + std::to_string(AThreads);
  ApplyOptionLines(threads, true, set);
  if (!job.add_input_file(AIn)) return 2;
  ApplyOptionLines(threads + "\n" + AWork.EngineOptions, true, set);
  if (job.add_output_file(AOut, false) < 0) return 3;
  job.StartConvert(false);
  if (job.FatalException()) std::fprintf(stderr, "%s\n", job.FatalMessage().c_str());
  return job.Finished() ? 0 : 4;
}

int RunMinimal(const TWorkload& AWork, const std::string& AIn, const std::string& AOut,
               int AThreads, bool ADecodeThread) {
  TMinimalSettings s = AWork.Minimal;
  s.Input = AIn;
  s.Output = AOut;
  s.Threads = AThreads;
  s.DecodeThread = ADecodeThread;
  return MinimalTranscode(s) ? 0 : 5;
}

struct TRun {
  double Seconds;
  double CpuSeconds;
  long PeakKiB;
};

double Seconds(const timeval& ATime) {
  return static_cast<double>(ATime.tv_sec) + ATime.tv_usec / 1e6;
}

// Runs this program as a child in the given mode; wall time, CPU time and peak RSS of the child.
TRun Child(TMode AMode, int ASource, int AWork, int AThreads, const std::string& AOut) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const std::string m = std::to_string(AMode), s = std::to_string(ASource),
                      w = std::to_string(AWork), t = std::to_string(AThreads);
    execl("/proc/self/exe", "bench_engine", m.c_str(), s.c_str(), w.c_str(), t.c_str(),
          AOut.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    std::fprintf(stderr, "%s run of %s, %s failed (status %d)\n", ModeNames[AMode],
                 Sources[ASource].Name, Workloads[AWork].Name, status);
  return {seconds, Seconds(usage.ru_utime) + Seconds(usage.ru_stime), usage.ru_maxrss};
}

double Median(std::vector<double> AValues) {
  std::sort(AValues.begin(), AValues.end());
  return AValues[AValues.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (!FFLoader().Load(TLibraries::All())) {
    std::fprintf(stderr, "%s\n", FFLoader().LastErrMsg().c_str());
    return 1;
  }
  if (argc == 6) {  // child: MODE SOURCE WORKLOAD THREADS OUTPUT
    SetMainThread();
    GetLogger().SetLogLevel(llQuiet);
    const TMode mode = static_cast<TMode>(std::atoi(argv[1]));
    const int source = std::atoi(argv[2]);
    const TWorkload& work = Workloads[std::atoi(argv[3])];
    const int threads = std::atoi(argv[4]);
    if (mode == mdMinimal || mode == mdMinimalThread)
      return RunMinimal(work, SourceFile(source), argv[5], threads, mode == mdMinimalThread);
    return RunEngine(work, SourceFile(source), argv[5], threads, ModeDecoding[mode]);
  }
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::string only = argc > 2 ? argv[2] : "";
  const auto chosen = [&only](const TRow& ARow) {
    return only.empty() || std::strstr(Sources[ARow.Source].Name, only.c_str()) ||
           std::strstr(Workloads[ARow.Workload].Name, only.c_str());
  };
  for (const TRow& row : Rows)
    if (chosen(row)) MakeSource(row.Source);
  std::printf(
      "engine: as jobs run (decoding ahead where the engine decides to); serial: decoding on the "
      "loop's thread; ahead: decoding ahead wherever it may; minimal: one loop on the libraries; "
      "min2: the minimal with its decoding on a second thread. Wall and CPU (user + system): "
      "medians of %d runs, seconds, and ratios to the minimal's; "
      "memory: peak RSS of the engine and the minimal, MiB; other: cores the rest of the machine "
      "kept busy meanwhile; best: the engine's shortest wall and least CPU time against the "
      "minimal's (what the rest of the machine takes only adds to a run's times).\n",
      runs);
  std::printf(
      "%-17s %-19s %4s | %6s %6s %6s %6s %6s %5s %5s %5s %5s | %6s %6s %6s %6s %6s %5s %5s %5s "
      "%5s | %4s %4s | %5s | %5s %5s\n",
      "source", "workload", "thr", "eng", "ser", "ahd", "min", "min2", "e/m", "s/m", "a/m", "m2/m",
      "eCPU", "sCPU", "aCPU", "mCPU", "m2CPU", "e/m", "s/m", "a/m", "m2/m", "eMiB", "mMiB", "other",
      "bw/m", "bc/m");
  for (const TRow& row : Rows) {
    if (!chosen(row)) continue;
    const int s = row.Source, w = row.Workload;
    for (const int threads : {1, 0}) {
      const std::string out = (std::filesystem::temp_directory_path() /
                               (std::string("vorandel-bench-out.") + Workloads[w].Extension))
                                  .string();
      // The modes take turns, so that a change of the machine's load meets each of them.
      std::vector<double> wall[mdCount], cpu[mdCount];
      long peak[mdCount] = {};
      // What the rest of the machine used meanwhile: busy CPU time besides the children's, per
      // second of the row (in cores).
      double others = 0, rowWall = 0;
      for (int r = 0; r < runs; ++r)
        for (int m = 0; m < mdCount; ++m) {
          const TMode mode = static_cast<TMode>(m);
          const double busy = MachineTimes().Busy;
          const TRun run = Child(mode, s, w, threads, out);
          others += MachineTimes().Busy - busy - run.CpuSeconds;
          rowWall += run.Seconds;
          wall[mode].push_back(run.Seconds);
          cpu[mode].push_back(run.CpuSeconds);
          peak[mode] = std::max(peak[mode], run.PeakKiB);
        }
      double mw[mdCount], mc[mdCount], bw[mdCount], bc[mdCount];
      for (int m = 0; m < mdCount; ++m) {
        mw[m] = Median(wall[m]);
        mc[m] = Median(cpu[m]);
        bw[m] = *std::min_element(wall[m].begin(), wall[m].end());
        bc[m] = *std::min_element(cpu[m].begin(), cpu[m].end());
      }
      std::printf(
          "%-17s %-19s %4s | %6.2f %6.2f %6.2f %6.2f %6.2f %5.2f %5.2f %5.2f %5.2f | %6.2f %6.2f "
          "%6.2f %6.2f %6.2f %5.2f %5.2f %5.2f %5.2f | %4.0f %4.0f | %5.2f | %5.2f %5.2f\n",
          Sources[s].Name, Workloads[w].Name, threads ? "1" : "auto", mw[mdEngine], mw[mdSerial],
          mw[mdAhead], mw[mdMinimal], mw[mdMinimalThread], mw[mdEngine] / mw[mdMinimal],
          mw[mdSerial] / mw[mdMinimal], mw[mdAhead] / mw[mdMinimal],
          mw[mdMinimalThread] / mw[mdMinimal], mc[mdEngine], mc[mdSerial], mc[mdAhead],
          mc[mdMinimal], mc[mdMinimalThread], mc[mdEngine] / mc[mdMinimal],
          mc[mdSerial] / mc[mdMinimal], mc[mdAhead] / mc[mdMinimal],
          mc[mdMinimalThread] / mc[mdMinimal], peak[mdEngine] / 1024.0, peak[mdMinimal] / 1024.0,
          std::max(0.0, others / rowWall), bw[mdEngine] / bw[mdMinimal],
          bc[mdEngine] / bc[mdMinimal]);
      std::fflush(stdout);
      std::filesystem::remove(out);
    }
  }
  return 0;
}
