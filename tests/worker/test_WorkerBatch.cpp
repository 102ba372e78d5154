// SPDX-License-Identifier: GPL-3.0-or-later
// Batches whose rows convert in worker processes, with real crashes and hangs: the conversion
// table and preset rows give the same probed outputs as in this process; a worker that raises
// SIGSEGV, aborts, exits or hangs fails its own row with the reason and leaves no temporary, the
// other rows end "Done"; Pause, Resume and Stop reach the worker; the sandbox refuses writes
// outside the output folder, reads of files not given, sockets, new processes and programs; a row
// that needs this process converts here and the log says so.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "../engine/ConversionTable.h"
#include "AVCodecs.h"
#include "BatchRunner.h"
#include "EncoderConverters.h"
#include "FFLoad.h"
#include "FFLog.h"
#include "Fixtures.h"
#include "ForkServerReady.h"
#include "MainThread.h"
#include "MediaWriter.h"
#include "ProbeWorker.h"
#include "WorkerConverters.h"
#include "WorkerLink.h"
#include "WorkerTestSupport.h"

namespace {

namespace fs = std::filesystem;
using TTexts = std::vector<std::string>;
using namespace std::chrono_literals;

const char* const cAvi = "AVI - Audio Video Interleave (*.avi)";

// What the probe reads from an output, to compare two conversions.
struct TProbedOutput {
  std::string Format, VideoCodec, AudioCodec;
  TProbeFacts Facts;
  int SampleRate = -1, Channels = -1;
  bool operator==(const TProbedOutput& A) const {
    return Format == A.Format && VideoCodec == A.VideoCodec && AudioCodec == A.AudioCodec &&
           Facts.Opened == A.Facts.Opened && Facts.VideoWidth == A.Facts.VideoWidth &&
           Facts.VideoHeight == A.Facts.VideoHeight && Facts.HasAudio == A.Facts.HasAudio &&
           Facts.HasVideo == A.Facts.HasVideo && Facts.Duration == A.Facts.Duration &&
           Facts.FrameRateNum == A.Facts.FrameRateNum &&
           Facts.FrameRateDen == A.Facts.FrameRateDen && SampleRate == A.SampleRate &&
           Channels == A.Channels;
  }
};
std::ostream& operator<<(std::ostream& AOut, const TProbedOutput& A) {
  return AOut << A.Format << " " << A.VideoCodec << " " << A.AudioCodec << " " << A.Facts.VideoWidth
              << "x" << A.Facts.VideoHeight << " " << A.Facts.FrameRateNum << "/"
              << A.Facts.FrameRateDen << " " << A.SampleRate << " Hz " << A.Channels << " ch "
              << A.Facts.Duration << " us";
}

TProbeFacts FixtureFactsOf(const TPathFileName& AFile) {
  TFFDecoder probe(nullptr);
  return ProbeFactsOf(probe, AFile);
}

TProbedOutput ProbeOutput(const TPathFileName& AFile) {
  TProbedOutput p;
  TFFDecoder probe(nullptr);
  p.Facts = ProbeFactsOf(probe, AFile);
  if (!probe.LoadFile(AFile)) return p;
  p.Format = probe.FormatName();
  if (probe.VideoStreamCount() > 0) p.VideoCodec = probe.FirstVideoStreamInfo().CodecName;
  if (probe.AudioStreamCount() > 0) {
    const TAudioStreamInfo audio = probe.FirstAudioStreamInfo();
    p.AudioCodec = audio.CodecName;
    p.SampleRate = audio.SampleRate;
    p.Channels = audio.Channels;
  }
  return p;
}

class WorkerBatch : public ::testing::Test, public TBatchNotices {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FFLoader().Load(TLibraries::All())) << FFLoader().LastErrMsg();
    SetMainThread();
    ClearWorkerFaults();
    FFolder = fs::temp_directory_path() / ("vorandel-workers-" + std::to_string(::getpid()));
    fs::remove_all(FFolder);
    fs::create_directories(FFolder / "out");
    fs::create_directories(FFolder / "in");
    FEncoder.SetProgressInterval(100);
  }
  void TearDown() override {
    FRunner.reset();
    FWorkers.reset();
    ClearWorkerFaults();
    GetLogger().SetOnLog(nullptr);
    fs::remove_all(FFolder);
  }

  // A runner over worker slots (AWorkers) or the in-process slots, with a row per input.
  void NewBatch(bool AWorkers, const std::vector<TPathFileName>& AInputs) {
    FRunner.reset();
    FWorkers.reset();
    FWorkers = std::make_unique<TWorkerConverters>(FEncoder, FProbe);
    TRowConverters& converters = AWorkers ? static_cast<TRowConverters&>(*FWorkers) : FInProcess;
    FRunner = std::make_unique<TBatchRunner>(converters, FProbe, *this);
    for (const TPathFileName& input : AInputs) {
      TRowRecord row;
      row.Input = input;
      FRunner->Rows().push_back(row);
    }
    FProgress.clear();
  }
  TRequestSource AviSource() const {
    return FixedPresetSource(
        {DefaultSelectionsOf(*FindAVCodec(cAvi)), (FFolder / "out").string(), ".avi"}, false);
  }
  // Steps the batch as the window's timer does until the condition holds; false after a minute.
  bool RunUntil(const std::function<bool()>& ACondition) {
    const auto giveUp = std::chrono::steady_clock::now() + 1min;
    while (!ACondition()) {
      if (std::chrono::steady_clock::now() > giveUp) return false;
      if (FRunner->Step() == bsWait) WaitForMainThreadCalls(5ms);
    }
    return true;
  }
  void RunToEnd() {
    ASSERT_TRUE(RunUntil([this] { return !FRunner->Active(); }));
  }
  const TRowRecord& Row(int ARow) const { return FRunner->Rows()[ARow]; }
  TTexts Statuses() const {
    TTexts statuses;
    for (const TRowRecord& row : FRunner->Rows()) statuses.push_back(RowStatusText(row.Status));
    return statuses;
  }
  std::string KindOf(int ARow) const {
    return Row(ARow).Failure ? std::string(FailureKindName(Row(ARow).Failure->Kind)) : "";
  }
  // The temporaries left in the output folder.
  TTexts Temporaries() const {
    TTexts names;
    for (const auto& entry : fs::directory_iterator(FFolder / "out"))
      if (entry.path().filename().string().ends_with(".part"))
        names.push_back(entry.path().filename().string());
    return names;
  }
  // ASeconds of MPEG-4 video and MP3 audio in an AVI file of the input folder.
  TPathFileName GeneratedAvi(const std::string& AName, double ASeconds) {
    const TPathFileName file = (FFolder / "in" / AName).string();
    WriteGeneratedAvi(file, ASeconds);
    return file;
  }
  // A copy of a fixture under another name in the input folder.
  TPathFileName CopyAs(TFixture AFixture, const std::string& AName) {
    const fs::path copy = FFolder / "in" / AName;
    fs::copy_file(FixturePath(AFixture), copy, fs::copy_options::overwrite_existing);
    return copy.string();
  }

  void RowProgress(int ARow, const TProgressInfo&) override { FProgress.push_back(ARow); }

  fs::path FFolder;
  TFFEncoder FEncoder;
  TFFDecoder FProbe{nullptr};
  TEncoderConverters FInProcess{FEncoder, FProbe};
  std::unique_ptr<TWorkerConverters> FWorkers;
  std::unique_ptr<TBatchRunner> FRunner;
  std::vector<int> FProgress;  // the rows of the progress notices, in order
};

// Every conversion of the engine's table, as option text through a worker and in this process:
// the same status and the same probed output.
TEST_F(WorkerBatch, TheConversionTableGivesTheSameOutputsAsInThisProcess) {
  for (const TConversion& c : ConversionTable()) {
    SCOPED_TRACE(c.Output);
    TProbedOutput outputs[2];
    for (const bool workers : {false, true}) {
      const TPathFileName output =
          (FFolder / "out" / ((workers ? "worker-" : "here-") + std::string(c.Output))).string();
      NewBatch(workers, {FixturePath(c.Input)});
      FRunner->Start(OptionTextSource({FixturePath(c.Input)}, {"", c.Options, output}, false), 1,
                     false);
      RunToEnd();
      ASSERT_EQ(RowStatusText(Row(0).Status), "Done") << Row(0).Reason();
      EXPECT_EQ(Row(0).Output, output);
      outputs[workers] = ProbeOutput(output);
    }
    EXPECT_TRUE(outputs[1].Facts.Opened);
    EXPECT_EQ(outputs[1], outputs[0]);
  }
}

// Preset rows as the window and "convert --preset" make them: the same statuses, failures and
// probed outputs, two at once.
TEST_F(WorkerBatch, PresetRowsEndAsInThisProcess) {
  const std::vector<TPathFileName> inputs{FixturePath(fxAviMpeg4Mp3), FixturePath(fxTextAsRm),
                                          FixturePath(fxUnknownDuration),
                                          FixturePath(fxRealMediaRv10Ac3)};
  std::vector<TRowRecord> rows[2];
  std::vector<TProbedOutput> outputs[2];
  for (const bool workers : {false, true}) {
    fs::remove_all(FFolder / "out");
    fs::create_directories(FFolder / "out");
    NewBatch(workers, inputs);
    FRunner->Start(AviSource(), 2, true);
    RunToEnd();
    rows[workers] = FRunner->Rows();
    for (const TRowRecord& row : rows[workers])
      outputs[workers].push_back(row.Output.empty() ? TProbedOutput() : ProbeOutput(row.Output));
  }
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE(inputs[i]);
    EXPECT_EQ(RowStatusText(rows[1][i].Status), RowStatusText(rows[0][i].Status));
    EXPECT_EQ(rows[1][i].Failure, rows[0][i].Failure);
    EXPECT_EQ(rows[1][i].Output, rows[0][i].Output);
    EXPECT_EQ(outputs[1][i], outputs[0][i]);
  }
  EXPECT_EQ(RowStatusText(rows[1][0].Status), "Done");
  EXPECT_EQ(RowStatusText(rows[1][2].Status), "Fail-This file has no audio");
}

// Workers that end by a signal, an abort or an exit without their outcome, at the start and in
// the middle of a conversion: only their rows fail, each with its reason and kind crash, with no
// temporary left; the others end "Done" with outputs that probe as they should.
TEST_F(WorkerBatch, AWorkerThatDiesFailsOnlyItsRow) {
  const TPathFileName good = CopyAs(fxAviMpeg4Mp3, "good.avi");
  const TPathFileName segv = CopyAs(fxAviMpeg4Mp3, "segv.avi");
  const TPathFileName aborts = CopyAs(fxAviMpeg4Mp3, "abort.avi");
  const TPathFileName exits = CopyAs(fxAviMpeg4Mp3, "exit.avi");
  const TPathFileName late = GeneratedAvi("late.avi", 60);  // converts for longer than 400 ms
  const TPathFileName last = CopyAs(fxRealMediaRv10Ac3, "last.rm");
  SetWorkerFaults("segv:segv.avi,abort:abort.avi,exit:exit.avi,segv@400:late.avi");
  NewBatch(true, {good, segv, aborts, exits, late, last});
  FRunner->Start(AviSource(), 2, true);
  RunToEnd();
  EXPECT_EQ(Statuses(), (TTexts{"Done", "Fail", "Fail", "Fail", "Fail", "Done"}));
  EXPECT_EQ(Row(1).Reason(),
            "The conversion process ended unexpectedly (signal 11, Segmentation fault)");
  EXPECT_EQ(Row(2).Reason(), "The conversion process ended unexpectedly (signal 6, Aborted)");
  EXPECT_EQ(Row(3).Reason(), "The conversion process ended unexpectedly (exit status 3)");
  EXPECT_EQ(Row(4).Reason(),
            "The conversion process ended unexpectedly (signal 11, Segmentation fault)");
  for (int row : {1, 2, 3, 4}) {
    EXPECT_EQ(KindOf(row), "crash") << row;
    EXPECT_EQ(Row(row).Output, "") << row;
  }
  // The late crash came while the row converted: its temporary was there and is gone.
  EXPECT_TRUE(std::find(FProgress.begin(), FProgress.end(), 4) != FProgress.end());
  EXPECT_EQ(Temporaries(), TTexts{});
  for (int row : {0, 5}) {
    const TProbedOutput output = ProbeOutput(Row(row).Output);
    EXPECT_TRUE(output.Facts.HasVideo && output.Facts.HasAudio) << output;
    EXPECT_NEAR(output.Facts.Duration, Row(row).Expected.Duration, 1000000);
  }
}

// The slots' fork server forks a row's worker only when the row's own worker would start the same
// way: faults put into the environment after the server started reach the next batch's worker on
// the same slots (the server is started again).
TEST_F(WorkerBatch, AForkServerStartedInAnotherEnvironmentServesNoRow) {
  const TPathFileName first = CopyAs(fxAviMpeg4Mp3, "first.avi");
  const TPathFileName crash = CopyAs(fxAviMpeg4Mp3, "crash.avi");
  NewBatch(true, {first});
  FRunner->Start(AviSource(), 1, true);
  RunToEnd();
  EXPECT_EQ(Statuses(), TTexts{"Done"});
  SetWorkerFaults("segv:crash.avi");
  FRunner.reset();
  FRunner = std::make_unique<TBatchRunner>(*FWorkers, FProbe, *this);
  TRowRecord row;
  row.Input = crash;
  FRunner->Rows().push_back(row);
  FRunner->Start(AviSource(), 1, true);
  RunToEnd();
  EXPECT_EQ(Statuses(), TTexts{"Fail"});
  EXPECT_EQ(Row(0).Reason(),
            "The conversion process ended unexpectedly (signal 11, Segmentation fault)");
}

// A worker that hangs is ended by the watchdog and its row fails; the time the batch is paused
// does not count, so a paused worker, paused longer than the watchdog's time, is not ended.
TEST_F(WorkerBatch, TheWatchdogEndsAHungWorkerButNotAPausedOne) {
  // Long enough to convert still when the second row's worker has answered on a busy machine.
  const TPathFileName paused = GeneratedAvi("paused.avi", 30);
  const TPathFileName hangs = GeneratedAvi("hang.avi", 20);
  // The worker stops 2.5 s after it opened the file, mostly while its row converts (paused by
  // then); the watchdog's time is longer than a worker takes to start on a busy machine.
  SetWorkerFaults("hang@2500:hang.avi", 3000);
  NewBatch(true, {paused, hangs});
  FRunner->Start(AviSource(), 2, true);
  // The second row starts once its worker prepared it, which may come after the first row's
  // first progress; on a very busy machine its worker may stop while it still prepares, and the
  // watchdog ends it then.
  ASSERT_TRUE(RunUntil([this] {
    return !FProgress.empty() && Row(0).Converting &&
           (Row(1).Converting || Row(1).Status == rsFail);
  }));
  FRunner->Pause();
  // What was on its way before the pause.
  for (int i = 0; i < 10; ++i) WaitForMainThreadCalls(20ms);
  const std::size_t progressBefore = FProgress.size();
  const auto pausedUntil = std::chrono::steady_clock::now() + 4000ms;
  while (std::chrono::steady_clock::now() < pausedUntil) WaitForMainThreadCalls(20ms);
  EXPECT_TRUE(Row(0).Converting) << "paused for longer than the watchdog's time";
  EXPECT_EQ(FProgress.size(), progressBefore);
  FRunner->Resume();
  RunToEnd();
  EXPECT_EQ(Statuses(), (TTexts{"Done", "Fail"}));
  EXPECT_EQ(Row(1).Reason(), "The conversion stopped responding");
  EXPECT_EQ(KindOf(1), "hang");
  EXPECT_EQ(Temporaries(), TTexts{});
}

// Pause holds the worker's conversion (no progress, the temporary does not grow), Resume lets it
// go on, Stop ends it with the file finished and kept: "Abort".
TEST_F(WorkerBatch, PauseResumeAndStopReachTheWorker) {
  const TPathFileName input = GeneratedAvi("long.avi", 30);
  NewBatch(true, {input});
  FRunner->Start(AviSource(), 1, true);
  ASSERT_TRUE(RunUntil([this] { return FProgress.size() >= 2; }));
  FRunner->Pause();
  // What was on its way before the pause.
  for (int i = 0; i < 10; ++i) WaitForMainThreadCalls(20ms);
  const std::size_t progress = FProgress.size();
  const TTexts temporaries = Temporaries();
  ASSERT_EQ(temporaries.size(), 1u);
  const auto size = fs::file_size(FFolder / "out" / temporaries.front());
  for (int i = 0; i < 50; ++i) WaitForMainThreadCalls(20ms);
  EXPECT_EQ(FProgress.size(), progress);
  EXPECT_EQ(fs::file_size(FFolder / "out" / temporaries.front()), size);
  FRunner->Resume();
  ASSERT_TRUE(RunUntil([&] { return FProgress.size() > progress + 1; }));
  FRunner->Stop();
  EXPECT_FALSE(FRunner->Active());
  EXPECT_EQ(RowStatusText(Row(0).Status), "Abort");
  EXPECT_EQ(KindOf(0), "stopped");
  ASSERT_FALSE(Row(0).Output.empty());
  const TProbedOutput output = ProbeOutput(Row(0).Output);
  EXPECT_TRUE(output.Facts.HasVideo);
  EXPECT_GT(output.Facts.Duration, 0);
  EXPECT_LT(output.Facts.Duration, 30000000);
  EXPECT_EQ(Temporaries(), TTexts{});
}

// Posts a call to the main thread every 10 ms from a thread of its own and records when each
// ran: the longest time the main thread ran none of them, while it was serving its calls.
class TPostedCallGaps {
 public:
  TPostedCallGaps() : FRuns{std::chrono::steady_clock::now()} {
    FPoster = std::thread([this] {
      while (!FEnd) {
        std::this_thread::sleep_for(10ms);
        PostToMainThread([this] { FRuns.push_back(std::chrono::steady_clock::now()); });
      }
    });
  }
  ~TPostedCallGaps() { End(); }
  TPostedCallGaps(const TPostedCallGaps&) = delete;
  TPostedCallGaps& operator=(const TPostedCallGaps&) = delete;
  // No further call is posted; those on their way run.
  void End() {
    if (!FPoster.joinable()) return;
    FEnd = true;
    FPoster.join();
    ProcessMainThreadCalls();
  }
  std::chrono::milliseconds LongestGap() const {
    std::chrono::steady_clock::duration most{};
    for (std::size_t i = 1; i < FRuns.size(); ++i) most = std::max(most, FRuns[i] - FRuns[i - 1]);
    return std::chrono::duration_cast<std::chrono::milliseconds>(most);
  }
  std::size_t Runs() const { return FRuns.size() - 1; }

 private:
  std::vector<std::chrono::steady_clock::time_point> FRuns;
  std::atomic<bool> FEnd{false};
  std::thread FPoster;
};

// A worker that hangs while it prepares its row (it never answers) does not hold the batch's
// thread: the runner's steps and the thread's posted calls go on meanwhile. Stop reaches the
// worker: the row ends "Abort" once the worker was given its grace, long before the watchdog's
// time, with nothing left behind.
TEST_F(WorkerBatch, AStopDoesNotWaitForTheWatchdog) {
  const TPathFileName hangs = CopyAs(fxAviMpeg4Mp3, "hang.avi");
  SetWorkerFaults("hang:hang.avi");  // the watchdog's own 60 s
  NewBatch(true, {hangs});
  TPostedCallGaps gaps;
  FRunner->Start(AviSource(), 1, true);
  // Longer than a worker takes to start and reach the file on a busy machine.
  const auto served = std::chrono::steady_clock::now() + 2500ms;
  int steps = 0;
  while (std::chrono::steady_clock::now() < served) {
    FRunner->Step();
    ++steps;
    WaitForMainThreadCalls(5ms);
  }
  gaps.End();
  // A responsiveness bound, generous for a busy machine; waiting for the worker's answer is
  // seconds.
  EXPECT_LE(gaps.LongestGap(), 500ms) << gaps.Runs() << " calls in " << steps << " steps";
  EXPECT_TRUE(FRunner->ConversionRunning());
  EXPECT_FALSE(Row(0).Converting) << "the row starts once its worker prepared it";
  const auto start = std::chrono::steady_clock::now();
  FRunner->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, cStopGrace + 5s);
  EXPECT_FALSE(FRunner->Active());
  EXPECT_EQ(RowStatusText(Row(0).Status), "Abort");
  EXPECT_EQ(KindOf(0), "stopped");
  EXPECT_EQ(Temporaries(), TTexts{});
}

// The sandbox, where the kernel has it: a conversion worker cannot write outside its output
// folder, read a file it was not given (beside its input), open a network socket, start a process
// or run a program; a probe worker reads but writes nothing. Without the sandbox the same workers
// can (so the test can tell).
TEST_F(WorkerBatch, TheSandboxRefusesWritesOutsideReadsSocketsAndProcesses) {
  const TPathFileName input = CopyAs(fxAviMpeg4Mp3, "escape.avi");
  const TPathFileName unread = CopyAs(fxWav, "beside.wav");
  const fs::path report = FFolder / "out" / "report.txt";
  const fs::path outside = FFolder / "outside.txt";
  std::string results[2];
  bool probeWrote[2] = {};
  for (const bool sandbox : {true, false}) {
    SetWorkerFaults("escape:escape.avi");
    ::setenv("VORANDEL_FAULT_OUTSIDE", outside.c_str(), 1);
    ::setenv("VORANDEL_FAULT_REPORT", report.c_str(), 1);
    ::setenv("VORANDEL_FAULT_UNREAD", unread.c_str(), 1);
    NewBatch(true, {input});
    FWorkers->SetSandbox(sandbox);
    std::string confinement;
    GetLogger().SetOnLog([&](TObject*, TThreadID, TLogLevel, const std::string& AText) {
      if (AText.starts_with("Worker processes run")) confinement = AText;
    });
    FRunner->Start(AviSource(), 1, false);
    RunToEnd();
    EXPECT_EQ(RowStatusText(Row(0).Status), "Done") << Row(0).Reason();
    std::ifstream in(report);
    std::getline(in, results[sandbox]);
    in.close();
    fs::remove(report);
    fs::remove(outside);
    fs::remove(Row(0).Output);
    if (sandbox && !confinement.empty())
      GTEST_SKIP() << "the kernel offers no full sandbox here: " << confinement;

    // The probe worker tries the same on the file; its report is a write of its own.
    TProbeWorker probeWorker(FEncoder);
    probeWorker.SetSandbox(sandbox);
    EXPECT_TRUE(probeWorker.Probe(input, [] { WaitForMainThreadCalls(20ms); }).Facts.Opened);
    probeWrote[sandbox] = fs::exists(report) || fs::exists(outside);
    fs::remove(report);
    fs::remove(outside);
  }
  // EACCES for the files, EPERM for the calls; without the sandbox, the empty program name is
  // not found (ENOENT).
  EXPECT_EQ(results[true], "write=13 read=13 socket=1 fork=1 exec=1");
  EXPECT_EQ(results[false], "write=0 read=0 socket=0 fork=0 exec=2");
  EXPECT_FALSE(probeWrote[true]);
  EXPECT_TRUE(probeWrote[false]);
}

// A row that needs what cannot reach another process converts here, and the log says why.
TEST_F(WorkerBatch, ARowThatNeedsThisProcessConvertsHere) {
  std::vector<std::string> lines;
  GetLogger().SetOnLog(
      [&](TObject*, TThreadID, TLogLevel, const std::string& AText) { lines.push_back(AText); });
  int pictures = 0;
  FEncoder.SetPreviewBitmap(true);
  FEncoder.SetOnPreviewBitmap([&pictures](TObject*, const TPreviewInfo&) { ++pictures; });
  NewBatch(true, {FixturePath(fxAviMpeg4Mp3)});
  FRunner->Start(AviSource(), 1, true);
  RunToEnd();
  FEncoder.SetPreviewBitmap(false);
  EXPECT_EQ(RowStatusText(Row(0).Status), "Done") << Row(0).Reason();
  EXPECT_GT(pictures, 0);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      FixturePath(fxAviMpeg4Mp3) + ": converted in this process for the preview"),
            lines.end());
}

// JPEG XL, which this process does not decode (its decoder ends the process on a damaged
// codestream), is read again in workers: the probe worker tells a picture's size, a worker
// converts it; the damaged 36-byte codestream found by fuzzing costs at most its own row.
TEST_F(WorkerBatch, JpegXlIsReadInWorkersAndADamagedOneCostsItsRowAtMost) {
  // One picture of the libraries' test pattern, encoded here (only decoding is kept out).
  const TPathFileName picture = (FFolder / "in" / "picture.jxl").string();
  NewBatch(false, {"testsrc=d=0.04:s=64x48"});
  FRunner->Start(
      OptionTextSource({"testsrc=d=0.04:s=64x48"},
                       {"f=lavfi", "vcodec=libjxl\nf=image2\nvframes=1", picture}, false),
      1, false);
  RunToEnd();
  ASSERT_EQ(RowStatusText(Row(0).Status), "Done") << Row(0).Reason();
  const unsigned char bytes[] = {0xff, 0x0a, 0xff, 0x22, 0x73, 0x0e, 0x72, 0x74, 0x54,
                                 0x69, 0x6d, 0x65, 0xd8, 0xd8, 0xd8, 0xd8, 0xd8, 0x67,
                                 0x62, 0x72, 0xd8, 0xd8, 0xd8, 0xd8, 0xd8, 0xd8, 0xd8,
                                 0xd8, 0xd8, 0xd8, 0xd8, 0xd8, 0xd8, 0xd8, 0x22, 0x0a};
  const TPathFileName damaged = (FFolder / "in" / "damaged.jxl").string();
  std::ofstream(damaged, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes), sizeof(bytes));

  // Here the picture has no size: its decoder is not opened.
  EXPECT_EQ(FixtureFactsOf(picture).VideoWidth, 0);
  TProbeWorker probeWorker(FEncoder);
  const auto wait = [] { WaitForMainThreadCalls(20ms); };
  const TProbeAnswer read = probeWorker.Probe(picture, wait);
  EXPECT_EQ(read.Facts.VideoWidth, 64);
  EXPECT_EQ(read.Facts.VideoHeight, 48);
  EXPECT_TRUE(probeWorker.Probe(damaged, wait).Facts.Opened);

  // Each as a row of its own with option text, between two rows that must end "Done".
  const std::vector<TPathFileName> inputs{FixturePath(fxAviMpeg4Mp3), picture, damaged,
                                          FixturePath(fxRealMediaRv10Ac3)};
  NewBatch(true, inputs);
  const fs::path out = FFolder / "out";
  FRunner->Start({[](const TRowRecord& ARow) { return ARow.Input; },
                  [out](const TRowRecord& ARow) {
                    const TPathFileName output =
                        (out / fs::path(ARow.Input).filename()).string() + ".avi";
                    TRowOrder order;
                    order.Inputs = {ARow.Input};
                    order.Request = TOptionTextOrder{"", "vcodec=mpeg4", output};
                    return order;
                  }},
                 2, false);
  RunToEnd();
  EXPECT_EQ(RowStatusText(Row(0).Status), "Done") << Row(0).Reason();
  EXPECT_EQ(RowStatusText(Row(1).Status), "Done") << Row(1).Reason();
  EXPECT_EQ(RowStatusText(Row(3).Status), "Done") << Row(3).Reason();
  EXPECT_EQ(ProbeOutput(Row(1).Output).Facts.VideoWidth, 64);
  EXPECT_EQ(Temporaries(), TTexts{});
}

// The command line of process APid, its arguments joined by spaces.
std::string CommandLineOf(pid_t APid) {
  std::ifstream in("/proc/" + std::to_string(APid) + "/cmdline", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::replace(text.begin(), text.end(), '\0', ' ');
  return text;
}

// The children of this process's main thread (the workers and the fork server), but AServer.
std::vector<pid_t> WorkersBut(pid_t AServer) {
  const std::string self = std::to_string(::getpid());
  std::ifstream list("/proc/" + self + "/task/" + self + "/children");
  std::vector<pid_t> workers;
  for (pid_t child; list >> child;)
    if (child != AServer) workers.push_back(child);
  return workers;
}

// The fork server starts with the batch, and the first row, which comes while the server still
// loads its libraries, waits for it: its worker is forked by the server (it has the server's
// command line), not started beside it.
TEST_F(WorkerBatch, ARowThatComesWhileTheForkServerLoadsGetsAForkedWorker) {
  // The worker hangs as it opens its input, so that it is there to be looked at.
  SetWorkerFaults("hang:hang.avi", 3000);
  NewBatch(true, {CopyAs(fxAviMpeg4Mp3, "hang.avi")});
  FRunner->Start(AviSource(), 1, true);
  const pid_t server = FWorkers->Zygote().Pid();
  ASSERT_GT(server, 0) << "the batch did not start the fork server";
  ASSERT_TRUE(RunUntil([server] { return !WorkersBut(server).empty(); }));
  const std::vector<pid_t> workers = WorkersBut(server);
  ASSERT_EQ(workers.size(), 1u);
  EXPECT_NE(CommandLineOf(workers[0]).find("--zygote"), std::string::npos)
      << "the row's worker was started beside the loading server: " << CommandLineOf(workers[0]);
  EXPECT_TRUE(FWorkers->Zygote().Ready());
  RunToEnd();
  EXPECT_EQ(Statuses(), TTexts{"Fail"});
  EXPECT_EQ(KindOf(0), "hang");
  EXPECT_EQ(FWorkers->Zygote().Pid(), server);
}

// A fork server that never gets ready keeps no row waiting for longer than the slots' bound: the
// rows get started workers and end "Done"; a row stopped while it waits for the server ends
// "Abort" at once, with nothing written.
TEST_F(WorkerBatch, AForkServerThatNeverGetsReadyKeepsNoRowWaiting) {
  SetWorkerFaults("stall:--zygote");
  NewBatch(true, {CopyAs(fxAviMpeg4Mp3, "first.avi"), CopyAs(fxRealMediaRv10Ac3, "second.rm")});
  FWorkers->SetServerWait(300ms);
  FRunner->Start(AviSource(), 2, true);
  const pid_t server = FWorkers->Zygote().Pid();
  ASSERT_GT(server, 0);
  RunToEnd();
  EXPECT_EQ(Statuses(), (TTexts{"Done", "Done"})) << Row(0).Reason() << Row(1).Reason();
  EXPECT_EQ(FWorkers->Zygote().Pid(), server);
  EXPECT_FALSE(FWorkers->Zygote().Ready());

  FWorkers->SetServerWait(10min);
  FRunner.reset();
  FRunner = std::make_unique<TBatchRunner>(*FWorkers, FProbe, *this);
  TRowRecord row;
  row.Input = CopyAs(fxAviMpeg4Mp3, "third.avi");
  FRunner->Rows().push_back(row);
  FRunner->Start(AviSource(), 1, true);
  for (int i = 0; i < 10; ++i) {
    FRunner->Step();
    WaitForMainThreadCalls(10ms);
  }
  ASSERT_EQ(FRunner->PreparingRow(), 0);
  EXPECT_EQ(WorkersBut(server), std::vector<pid_t>{}) << "the row did not wait for the server";
  FRunner->Stop();
  EXPECT_FALSE(FRunner->Active());
  EXPECT_EQ(RowStatusText(Row(0).Status), "Abort");
  EXPECT_EQ(KindOf(0), "stopped");
  EXPECT_EQ(Row(0).Output, "");
  EXPECT_EQ(Temporaries(), TTexts{});
}

// A fork server of the caller's outlives the slots: a row stopped while it waits for the server
// ends "Abort", and the server's readiness after the slots are gone reaches nothing of theirs.
TEST_F(WorkerBatch, ACallersForkServerGettingReadyAfterTheSlotsWentReachesNone) {
  TWorkerZygote zygote;
  FWorkers = std::make_unique<TWorkerConverters>(FEncoder, FProbe, &zygote);
  FRunner = std::make_unique<TBatchRunner>(*FWorkers, FProbe, *this);
  TRowRecord row;
  row.Input = CopyAs(fxAviMpeg4Mp3, "first.avi");
  FRunner->Rows().push_back(row);
  FRunner->Start(AviSource(), 1, true);
  ASSERT_GT(zygote.Pid(), 0);
  FRunner->Step();
  ASSERT_EQ(FRunner->PreparingRow(), 0);
  FRunner->Stop();
  EXPECT_EQ(RowStatusText(Row(0).Status), "Abort");
  FRunner.reset();
  FWorkers.reset();
  ASSERT_TRUE(ForkServerReady(zygote));
  for (int i = 0; i < 10; ++i) WaitForMainThreadCalls(10ms);
  EXPECT_EQ(WorkersBut(zygote.Pid()), std::vector<pid_t>{});
}

// Batches whose rows' workers are forked by the fork server: a first batch starts it, and the
// batch after it (on the same worker slots) gets its workers once it is ready.
class ForkedWorkerBatch : public WorkerBatch {
 protected:
  // A first batch of one row starts the server; it waits until the server is ready.
  void StartForkServer() {
    NewBatch(true, {CopyAs(fxAviMpeg4Mp3, "first.avi")});
    FRunner->Start(AviSource(), 1, true);
    RunToEnd();
    ASSERT_EQ(Statuses(), TTexts{"Done"});
    ASSERT_TRUE(ForkServerReady(FWorkers->Zygote()));
  }
  // A new runner on the same worker slots, with a row per input.
  void NextBatch(const std::vector<TPathFileName>& AInputs) {
    FRunner.reset();
    FRunner = std::make_unique<TBatchRunner>(*FWorkers, FProbe, *this);
    for (const TPathFileName& input : AInputs) {
      TRowRecord row;
      row.Input = input;
      FRunner->Rows().push_back(row);
    }
    FProgress.clear();
  }
};

// Workers forked by the fork server, which are this process's children, end as started ones do:
// a signal, an abort, an exit without an outcome and a hang each fail their own row with the
// exact reason and kind, with no temporary left; the other rows end "Done". All rows after the
// first batch's were forked by the same server.
TEST_F(ForkedWorkerBatch, ForkedWorkersThatDieOrHangFailOnlyTheirRows) {
  // The faults before the first worker: the server starts with the workers' environment.
  SetWorkerFaults("segv:segv.avi,abort:abort.avi,exit:exit.avi,segv@400:late.avi,hang:hang.avi",
                  3000);
  ASSERT_NO_FATAL_FAILURE(StartForkServer());
  const pid_t server = FWorkers->Zygote().Pid();

  const std::vector<TPathFileName> inputs{
      CopyAs(fxAviMpeg4Mp3, "good.avi"),    CopyAs(fxAviMpeg4Mp3, "segv.avi"),
      CopyAs(fxAviMpeg4Mp3, "abort.avi"),   CopyAs(fxAviMpeg4Mp3, "exit.avi"),
      GeneratedAvi("late.avi", 60),         CopyAs(fxAviMpeg4Mp3, "hang.avi"),
      CopyAs(fxRealMediaRv10Ac3, "last.rm")};
  NextBatch(inputs);
  FRunner->Start(AviSource(), 2, true);
  RunToEnd();
  EXPECT_EQ(FWorkers->Zygote().Pid(), server);
  EXPECT_EQ(Statuses(), (TTexts{"Done", "Fail", "Fail", "Fail", "Fail", "Fail", "Done"}));
  const struct {
    int Row;
    const char* Reason;
    const char* Kind;
  } failures[] = {
      {1, "The conversion process ended unexpectedly (signal 11, Segmentation fault)", "crash"},
      {2, "The conversion process ended unexpectedly (signal 6, Aborted)", "crash"},
      {3, "The conversion process ended unexpectedly (exit status 3)", "crash"},
      {4, "The conversion process ended unexpectedly (signal 11, Segmentation fault)", "crash"},
      {5, "The conversion stopped responding", "hang"},
  };
  for (const auto& f : failures) {
    EXPECT_EQ(Row(f.Row).Reason(), f.Reason) << f.Row;
    EXPECT_EQ(KindOf(f.Row), f.Kind) << f.Row;
    EXPECT_EQ(Row(f.Row).Output, "") << f.Row;
  }
  EXPECT_EQ(Temporaries(), TTexts{});
  for (int row : {0, 6}) {
    const TProbedOutput output = ProbeOutput(Row(row).Output);
    EXPECT_TRUE(output.Facts.HasVideo && output.Facts.HasAudio) << output;
  }
}

// The fork server's death in the middle of a batch costs no row: the worker it forked is this
// process's child and converts on; the next rows get workers (started, then from a new server),
// and the dead server is reaped.
TEST_F(ForkedWorkerBatch, TheForkServersDeathCostsNoRow) {
  ASSERT_NO_FATAL_FAILURE(StartForkServer());
  const pid_t server = FWorkers->Zygote().Pid();

  const std::vector<TPathFileName> inputs{GeneratedAvi("long.avi", 30),
                                          CopyAs(fxAviMpeg4Mp3, "second.avi"),
                                          CopyAs(fxRealMediaRv10Ac3, "third.rm")};
  NextBatch(inputs);
  FRunner->Start(AviSource(), 1, true);
  ASSERT_TRUE(RunUntil([this] { return !FProgress.empty() && Row(0).Converting; }));
  ASSERT_EQ(::kill(server, SIGKILL), 0);
  RunToEnd();
  EXPECT_EQ(Statuses(), (TTexts{"Done", "Done", "Done"})) << Row(0).Reason();
  EXPECT_GT(FWorkers->Zygote().Pid(), 0);
  EXPECT_NE(FWorkers->Zygote().Pid(), server);
  // Reaped: no process of that id is left, not even a zombie.
  EXPECT_EQ(::kill(server, 0), -1);
  EXPECT_EQ(Temporaries(), TTexts{});
}

// Pause, Resume and Stop reach a forked worker: paused, its row sends no progress; resumed, it goes
// on; stopped, its file is finished and kept ("Abort"). A forked worker that hangs while it
// prepares its row is ended by its pid once its stop's grace is over, long before the watchdog.
TEST_F(ForkedWorkerBatch, PauseResumeAndStopReachAForkedWorker) {
  SetWorkerFaults("hang:hang.avi");  // the watchdog's own 60 s
  ASSERT_NO_FATAL_FAILURE(StartForkServer());
  const pid_t server = FWorkers->Zygote().Pid();
  NextBatch({GeneratedAvi("long.avi", 30)});
  FRunner->Start(AviSource(), 1, true);
  ASSERT_TRUE(RunUntil([this] { return FProgress.size() >= 2; }));
  FRunner->Pause();
  for (int i = 0; i < 10; ++i) WaitForMainThreadCalls(20ms);
  const std::size_t progress = FProgress.size();
  for (int i = 0; i < 50; ++i) WaitForMainThreadCalls(20ms);
  EXPECT_EQ(FProgress.size(), progress);
  FRunner->Resume();
  ASSERT_TRUE(RunUntil([&] { return FProgress.size() > progress + 1; }));
  FRunner->Stop();
  EXPECT_EQ(RowStatusText(Row(0).Status), "Abort");
  EXPECT_GT(ProbeOutput(Row(0).Output).Facts.Duration, 0);

  NextBatch({CopyAs(fxAviMpeg4Mp3, "hang.avi")});
  FRunner->Start(AviSource(), 1, true);
  for (int i = 0; i < 50; ++i) {
    FRunner->Step();
    WaitForMainThreadCalls(20ms);
  }
  const auto start = std::chrono::steady_clock::now();
  FRunner->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, cStopGrace + 5s);
  EXPECT_EQ(RowStatusText(Row(0).Status), "Abort");
  EXPECT_EQ(KindOf(0), "stopped");
  EXPECT_EQ(FWorkers->Zygote().Pid(), server);
  EXPECT_EQ(Temporaries(), TTexts{});
}

}  // namespace
