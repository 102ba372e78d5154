// SPDX-License-Identifier: GPL-3.0-or-later
// The worker program's side: one row's conversion or a probe worker's probes and previews.
#include "WorkerSide.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "FFEncode.h"
#include "FilePicture.h"
#include "OutputPath.h"
#include "PreviewWorker.h"
#include "RowSequence.h"
#include "SafeDecoders.h"
#include "WorkerProcess.h"
#include "ZygoteSide.h"
#include "ZygoteWire.h"
#include "options/FFmpegOptionText.h"
#include "records/FFmpegFailure.h"

namespace {

constexpr std::chrono::milliseconds cForever{-1};

// The file a name given to the libraries reads ("unicode:" names too).
TPathFileName FileOf(const TPathFileName& AName) {
  return AName.starts_with("unicode:") ? AName.substr(8) : AName;
}

// A folder, or the current one for a name without a folder.
TPathFileName FolderOf(const TPathFileName& AName) {
  const TPathFileName folder = ExtractFilePath(AName);
  return folder.empty() ? TPathFileName(".") : folder;
}

// A device, FIFO or socket under the name itself. A link there is a name in its folder, which the
// safe output path replaces rather than follows, so the folder is what the worker writes.
bool IsSpecialFile(const TPathFileName& AName) {
  struct stat st {};
  return ::lstat(AName.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) &&
         !S_ISLNK(st.st_mode);
}

// The folders the option text's side files go to: two-pass logs and video statistics.
void AddSideFileFolders(const std::string& AOptionText, std::vector<TPathFileName>& AWrite) {
  bool twoPass = false, passLogNamed = false;
  for (const TOptionLine& line : ParseOptionText(AOptionText)) {
    if (line.Name == "pass") twoPass = true;
    if (line.Name == "passlogfile") {
      passLogNamed = true;
      AWrite.push_back(FolderOf(line.Value));
    }
    if (line.Name == "vstats_file") AWrite.push_back(FolderOf(line.Value));
    if (line.Name == "vstats") AWrite.push_back(ProgramFolder());
  }
  if (twoPass && !passLogNamed) AWrite.push_back(".");
}

// Sends every log line through the channel; the program logs it as its own.
void SendLogLines(TWorkerChannel& AChannel) {
  GetLogger().SetOnLog(
      [&AChannel](TObject*, TThreadID, TLogLevel ALevel, const std::string& AText) {
        AChannel.Send(MessageFrame(wmLog, TWorkerLogLine{ALevel, AText}));
      });
}

// One row: prepared at once, converted on wmStart, with the program's Pause, Resume and Stop
// read by a thread of its own and carried out on the main thread.
class TConversion {
 public:
  TConversion(TWorkerChannel& AChannel, TFFEncoder& AEncoder)
      : FChannel(AChannel), FEncoder(AEncoder), FProbe(nullptr) {}

  void Run(const TRowOrder& AOrder) {
    TWorkerPrepared prepared;
    TRowStart& start = prepared.Start;
    try {
      start = PrepareRow(FEncoder, FProbe, AOrder);
    } catch (const std::exception&) {
      start.Kind = TRowStart::rkFailed;
      start.Failure = FailureOf(std::current_exception(), fkInternal);
    }
    if (start.Kind == TRowStart::rkReady && FEncoder.TasksCount() > 0)
      prepared.Output = FEncoder.Task(0).OutputFileName(0);
    FChannel.Send(MessageFrame(wmPrepared, prepared));
    if (start.Kind != TRowStart::rkReady) return;
    FEncoder.SetOnProgress(
        [this](TObject*, PProgressInfo AInfo) { FChannel.Send(MessageFrame(wmProgress, *AInfo)); });
    FEncoder.SetOnTerminate([this](TObject*, const TTerminateInfo& AInfo) {
      if (AInfo.TaskIndex >= 0)
        FEnd.Task = AInfo;
      else
        FEnded = true;
    });
    std::thread control([this] { ReadControl(); });
    while (!FEnded) WaitForMainThreadCalls(std::chrono::milliseconds(100));
    FEnd.LastError = FEncoder.LastError();
    FEnd.Output = FEncoder.TasksCount() > 0 ? FEncoder.Task(0).OutputFileName(0) : TPathFileName();
    FChannel.Send(MessageFrame(wmEnded, FEnd));
    FFinishing = true;
    FChannel.Shutdown();
    control.join();
  }

 private:
  void ReadControl() {
    TFrame frame;
    while (FChannel.Receive(frame, cForever) == rcFrame)
      PostToMainThread([this, type = frame.Type] { Control(type); });
    // The program is gone: nobody waits for this conversion any more.
    if (!FFinishing) ::_exit(1);
  }

  void Control(std::uint8_t AType) {
    switch (AType) {
      case wmStart:
        if (FStarted || FStopped) break;
        FStarted = true;
        FEncoder.Start(1);
        if (FPaused) FEncoder.Pause();
        break;
      case wmPause:
        FPaused = true;
        if (FStarted) FEncoder.Pause();
        break;
      case wmResume:
        FPaused = false;
        if (FStarted) FEncoder.Resume();
        break;
      case wmStop:
        FStopped = true;
        if (FStarted) {
          FEncoder.Stop(false);
        } else if (!FEnded) {
          // Stopped before it started: it ends as a stopped task, with nothing written.
          FEnd.Task = TTerminateInfo{0, false, false, {}};
          FEnded = true;
        }
        break;
      default:
        break;
    }
  }

  TWorkerChannel& FChannel;
  TFFEncoder& FEncoder;
  TFFDecoder FProbe;
  TWorkerEnd FEnd;
  bool FStarted = false, FStopped = false, FPaused = false, FEnded = false;
  std::atomic<bool> FFinishing{false};
};

// One file's preview, its lines sent first.
void Preview(TWorkerChannel& AChannel, const TPreviewOrder& AOrder) {
  TFilePreview preview;
  try {
    MakeFilePreview(
        AOrder.File, AOrder.Box, [] { return true; }, preview,
        [&AChannel](const TFilePreview& ALines) {
          AChannel.Send(MessageFrame(wmPreviewLines, WorkerPreviewOf(ALines)));
        });
  } catch (const std::exception& e) {
    // The libraries could not be loaded.
    preview.Opened = false;
    preview.Lines.clear();
    preview.HasPicture = false;
    preview.Error = e.what();
  }
  AChannel.Send(MessageFrame(wmPreviewMade, WorkerPreviewOf(preview)));
}

// A probe worker's probes and previews, one per request (AFirst the first), until the channel
// closes.
void Probe(TWorkerChannel& AChannel, TFrame AFirst) {
  TFFDecoder probe(nullptr);
  TFrame frame = std::move(AFirst);
  do {
    if (frame.Type == wmPreview) {
      const std::optional<TPreviewOrder> order = FromWireBytes<TPreviewOrder>(frame.Payload);
      if (!order) return;
      Preview(AChannel, *order);
      continue;
    }
    if (frame.Type != wmProbe) continue;
    const std::optional<TPathFileName> file = FromWireBytes<TPathFileName>(frame.Payload);
    if (!file) return;
    TWorkerProbe result;
    try {
      result.Facts = ProbeFactsOf(probe, *file);
      if (!result.Facts.Opened) result.Error = probe.LastErrMsg();
    } catch (const std::exception& e) {
      // The libraries could not be loaded.
      result.Facts = TProbeFacts();
      result.Error = e.what();
    }
    AChannel.Send(MessageFrame(wmProbed, result));
  } while (AChannel.Receive(frame, cForever) == rcFrame);
}

// The program's id from "--parent PID"; 0 when it is not given.
pid_t ParentOf(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--parent") == 0) return static_cast<pid_t>(std::atol(argv[i + 1]));
  return 0;
}

template <class R>
std::optional<R> Receive(TWorkerChannel& AChannel, TWorkerMessageType AType) {
  TFrame frame;
  if (AChannel.Receive(frame, cForever) != rcFrame || frame.Type != AType) return std::nullopt;
  return FromWireBytes<R>(frame.Payload);
}

}  // namespace

TSandboxRules ConversionRules(const TRowOrder& AOrder, const TPathFileName& ALibraryPath) {
  TSandboxRules rules;
  rules.Read = SystemReadPaths(ALibraryPath);
  for (const TPathFileName& input : AOrder.Inputs) rules.Read.push_back(FileOf(input));
  if (const auto* preset = std::get_if<TPresetOrder>(&AOrder.Request)) {
    rules.Write.push_back(preset->OutputFolder);
  } else {
    const auto& text = std::get<TOptionTextOrder>(AOrder.Request);
    const TPathFileName output = FileOf(text.Output);
    rules.Write.push_back(IsSpecialFile(output) ? output : FolderOf(output));
    AddSideFileFolders(text.OutputOptions, rules.Write);
  }
  return rules;
}

TSandboxRules ProbeRules(const TPathFileName& ALibraryPath) {
  TSandboxRules rules;
  rules.ReadEverything = true;
  rules.Read = SystemReadPaths(ALibraryPath);
  return rules;
}

namespace {

// The worker of a row or the probe worker, for the program AParent.
int Work(pid_t AParent) {
  // The worker ends with its program, also when that was before this line.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != AParent) return 1;
  // A stop signal is the program's to act on: a batch system that cancels a job sends it to every
  // process of the job, and the program then stops its workers (their files finished and kept).
  for (const int stop : {SIGINT, SIGTERM, SIGHUP}) ::signal(stop, SIG_IGN);
  SetMainThread();
  TWorkerChannel channel(cWorkerChannelFile);
  const std::optional<TWorkerSetup> setup = Receive<TWorkerSetup>(channel, wmSetup);
  if (!setup) return 1;
  // A crash in a decoder ends this process alone.
  AllowEveryDecoder();
  GetLogger().SetLogLevel(setup->LogLevel);
  SendLogLines(channel);
  // Freed before the process ends, so that its threads have ended then.
  auto encoder = std::make_unique<TFFEncoder>();
  const bool loaded = encoder->LoadAVLib(setup->LibraryPath);
  encoder->SetProgressInterval(setup->ProgressInterval);
  encoder->SetReadTimeout(setup->ReadTimeout);
  encoder->SetHaltOnInvalidOption(setup->HaltOnInvalidOption);
  encoder->SetVerbose(setup->Verbose);

  TFrame job;
  if (channel.Receive(job, cForever) != rcFrame) return 1;
  std::optional<TRowOrder> order;
  if (job.Type == wmConvert) {
    order = FromWireBytes<TRowOrder>(job.Payload);
    if (!order) return 1;
  }
  TSandboxReport report;
  report.Problem = "turned off";
  if (setup->Sandbox)
    report = ApplySandbox(order ? ConversionRules(*order, setup->LibraryPath)
                                : ProbeRules(setup->LibraryPath));
  channel.Send(MessageFrame(wmHello, report));

  if (!order) {
    Probe(channel, std::move(job));
  } else if (!loaded) {
    TWorkerPrepared prepared;
    prepared.Start.Kind = TRowStart::rkFailed;
    prepared.Start.Failure = encoder->LastError();
    channel.Send(MessageFrame(wmPrepared, prepared));
  } else {
    TConversion(channel, *encoder).Run(*order);
  }
  encoder.reset();
  GetLogger().SetOnLog(nullptr);
  if (report.Confined()) {
    // The leak check of a sanitizer build traces the process, which the sandbox forbids.
    std::fflush(nullptr);
    ::_exit(0);
  }
  return 0;
}

}  // namespace

int RunWorker(int argc, char** argv) {
  const pid_t parent = ParentOf(argc, argv);
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], cZygoteArgument) != 0) continue;
    bool forked = false;
    const int status = RunZygote(parent, argv[i + 1], forked);
    return forked ? Work(parent) : status;
  }
  return Work(parent);
}
