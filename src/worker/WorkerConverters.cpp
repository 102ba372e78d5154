// SPDX-License-Identifier: GPL-3.0-or-later
// The slots of a batch in worker processes.
#include "WorkerConverters.h"

#include <algorithm>
#include <exception>

#include "FFEncodeText.h"
#include "FFLog.h"
#include "LibraryURL.h"
#include "MainThread.h"
#include "OutputPath.h"
#include "RowStatus.h"
#include "SafeOutput.h"
#include "WorkerLink.h"
#include "options/FFmpegOptionText.h"
#include "records/FFmpegFailure.h"

std::string InProcessReason(const TCustomEncoder& AEncoder) {
  if (AEncoder.Preview() || AEncoder.PreviewBitmap()) return "the preview";
  if (AEncoder.HandlesJobEvents()) return "a handler of the conversion's pictures, sound or input";
  return "";
}

std::string InProcessReason(const TRowOrder& AOrder, const TCustomEncoder& AEncoder) {
  if (std::string reason = InProcessReason(AEncoder); !reason.empty()) return reason;
  // What this process's standard input, a FIFO or a device gives is read here, where a stop
  // also ends the wait for a FIFO's writer.
  for (const TPathFileName& input : AOrder.Inputs)
    if (IsStreamFile(input)) return "an input that is a stream (a pipe, FIFO or device)";
  if (const auto* text = std::get_if<TOptionTextOrder>(&AOrder.Request))
    for (const std::string* options : {&text->InputOptions, &text->OutputOptions})
      for (const TOptionLine& line : ParseOptionText(*options))
        if (line.Name == "vhook") return "a loadable frame hook";
  return "";
}

TPathFileName RequestedOutput(const TRowOrder& AOrder) {
  if (const auto* preset = std::get_if<TPresetOrder>(&AOrder.Request))
    return OutputPathOf(preset->OutputFolder, AOrder.Inputs.front(), preset->Extension, true);
  return std::get<TOptionTextOrder>(AOrder.Request).Output;
}

// One slot: a worker per row, or, for a row that cannot cross, the in-process slot.
class TWorkerConverters::TSlot : public TRowConverter {
 public:
  TSlot(TWorkerConverters& AOwner, int AIndex)
      : FOwner(AOwner), FIndex(AIndex), FInProcess(AOwner.FInProcess.At(AIndex)) {}

  TRowStart Prepare(const TRowOrder& AOrder) override {
    FRetired.reset();
    const std::string reason = InProcessReason(AOrder, FOwner.FFirst);
    FInProcessRow = !reason.empty();
    if (FInProcessRow) {
      GetLogger().Log(nullptr, llInfo,
                      AOrder.Inputs.front() + ": converted in this process for " + reason);
      return FInProcess.Prepare(AOrder);
    }
    FOutputName = RequestedOutput(AOrder);
    FLastError = TFailure();
    FOutput.clear();
    FPreparing = true;
    FTaskTold = false;
    FEndTold = false;
    FStopping = false;
    FOrder = AOrder;
    // A fork server that still loads its libraries forks the worker once it is ready: a worker
    // started now would load them too, beside it.
    FWaiting = FOwner.FZygote.Loading(WorkerSetupOf(FOwner.FFirst, FOwner.FSandbox).LibraryPath);
    if (FWaiting)
      FOwner.FZygote.AwaitReady(FOwner.FServerWait, [owner = &FOwner] { owner->ServerSettled(); });
    else
      Launch();
    // The worker prepares the row (the probe, the request, the output's name) while this thread
    // goes on; its answer comes as a message (Message, wmPrepared).
    return TRowStart{TRowStart::rkPending, std::nullopt, {}};
  }

  // A row that waited for the fork server gets its worker; one that cannot start fails the row
  // as the prepared answer.
  void ServerSettled() {
    if (!FWaiting) return;
    FWaiting = false;
    try {
      Launch();
    } catch (const std::exception&) {
      TRowStart failed{TRowStart::rkFailed, FailureOf(std::current_exception(), fkInternal), {}};
      FLastError = *failed.Failure;
      FTaskTold = true;
      if (FOwner.FOnPrepared) FOwner.FOnPrepared(FIndex, failed);
    }
  }

  void Start() override {
    if (FInProcessRow) return FInProcess.Start();
    FLink->Send(MessageFrame(wmStart));
    if (FOwner.FPaused) Pause();
  }

  void Stop(bool AWait) override {
    if (FInProcessRow) return FInProcess.Stop(AWait);
    if (FWaiting) {
      // Stopped before it had a worker: it ends as a stopped task, with nothing written.
      FWaiting = false;
      FStopping = true;
      Tell(TTerminateInfo{0, false, false, {}});
      Tell(TTerminateInfo{-1, true, false, {}});
      return;
    }
    if (!FLink) return;
    FLink->SetPaused(false);
    FLink->SetStopping();
    FStopping = true;
    FLink->Send(MessageFrame(wmStop));
    while (AWait && FLink) WaitForMainThreadCalls(std::chrono::milliseconds(20));
  }

  TFailure LastError() const override {
    return FInProcessRow ? FInProcess.LastError() : FLastError;
  }
  TPathFileName OutputFile() const override {
    return FInProcessRow ? FInProcess.OutputFile() : FOutput;
  }

  void Pause() {
    if (!FLink) return;
    FLink->SetPaused(true);
    FLink->Send(MessageFrame(wmPause));
  }
  void Resume() {
    if (!FLink) return;
    FLink->SetPaused(false);
    FLink->Send(MessageFrame(wmResume));
  }
  bool Busy() const { return FLink != nullptr || FWaiting; }
  bool Converting() const {
    if (!FInProcessRow) return (FLink || FWaiting) && !FTaskTold;
    TFFEncoder& encoder = FOwner.FInProcess.Encoders().At(FIndex);
    return encoder.TasksCount() > 0 && encoder.Task(0).Converting();
  }

 private:
  // The row's worker (forked by the server, or started), given its row.
  void Launch() {
    FLink = std::make_unique<TWorkerLink>(
        WorkerSetupOf(FOwner.FFirst, FOwner.FSandbox), FOwner.FWatchdog,
        [this](const TFrame& AFrame) { Message(AFrame); },
        [this](const TWorkerExit& AExit) { Exited(AExit); }, ldMainThread, &FOwner.FZygote);
    FLink->Send(MessageFrame(wmConvert, FOrder));
  }

  // The worker's answer to the row's preparation: the runner goes on with the row's start. A row
  // that does not start has no further notice of the worker (it ends without one).
  void Prepared(const TFrame& AFrame) {
    FPreparing = false;
    TRowStart start;
    if (const auto prepared = FromWireBytes<TWorkerPrepared>(AFrame.Payload)) {
      start = prepared->Start;
      // The output's name as the worker prepared it: its temporary is named after it (a free
      // "-N" name, or one an earlier run left).
      if (!prepared->Output.empty()) FOutputName = prepared->Output;
      FOutput = prepared->Output;
    } else {
      start.Kind = TRowStart::rkFailed;
      start.Failure = TFailure{fkCrash, 0, "worker",
                               WorkerEndReason("conversion", TWorkerExit{0, false, true})};
    }
    if (start.Kind == TRowStart::rkReady) {
      // A stopped row does not start: the worker ends it as stopped, through its notices.
      if (!FStopping && FOwner.FOnPrepared) FOwner.FOnPrepared(FIndex, start);
      return;
    }
    if (start.Failure) FLastError = *start.Failure;
    if (!FStopping) {
      FTaskTold = true;
      if (FOwner.FOnPrepared) FOwner.FOnPrepared(FIndex, start);
    } else if (start.Kind == TRowStart::rkHalted) {
      // The runner no longer starts rows: the row ends through the slot's notices.
      TellTask({fkLibraries, 0, "loading", std::string(cLibrariesMissingMessage)});
    } else {
      TellTask(FLastError);
    }
  }

  void Message(const TFrame& AFrame) {
    switch (AFrame.Type) {
      case wmHello:
        if (const auto report = FromWireBytes<TSandboxReport>(AFrame.Payload)) NoteSandbox(*report);
        break;
      case wmLog:
        LogWorkerLine(AFrame);
        break;
      case wmPrepared:
        if (FPreparing) Prepared(AFrame);
        break;
      case wmProgress:
        if (const auto info = FromWireBytes<TProgressInfo>(AFrame.Payload))
          if (FOwner.FOnProgress) FOwner.FOnProgress(FIndex, *info);
        break;
      case wmEnded:
        if (const auto end = FromWireBytes<TWorkerEnd>(AFrame.Payload)) {
          FLastError = end->LastError;
          FOutput = end->Output;
          FTaskTold = !end->Task.has_value() || FTaskTold;
          if (end->Task) Tell(*end->Task);
          if (end->Task && end->Task->Finished) {
            // Its file is in place: the slot takes the next row while the process ends.
            FEndTold = true;
            FRetired = std::move(FLink);
            Tell(TTerminateInfo{-1, true, false, {}});
          }
        }
        break;
      default:
        break;
    }
  }

  // The task's notice of a row that failed, with the failure.
  void TellTask(const TFailure& AFailure) {
    FLastError = AFailure;
    Tell(TTerminateInfo{0, false, true, AFailure});
  }
  void Tell(const TTerminateInfo& AInfo) {
    if (AInfo.TaskIndex >= 0) FTaskTold = true;
    if (FOwner.FOnTerminate) FOwner.FOnTerminate(FIndex, AInfo);
  }

  void Exited(const TWorkerExit& AExit) {
    if (FEndTold) return;
    // What it left half-written goes (also the empty temporary of a row stopped before it
    // started); an output it put in place stays.
    RemoveStaleTemporaries(FOutputName);
    if (!FTaskTold) {
      // Nothing it wrote was put in place.
      FOutput.clear();
      if (AExit.Hung && FStopping)
        // Stopped, and ended when it did not stop: as a stopped task.
        Tell(TTerminateInfo{0, false, false, {}});
      else
        TellTask(
            {AExit.Hung ? fkHang : fkCrash, 0, "worker", WorkerEndReason("conversion", AExit)});
    }
    // The link goes once its last call has returned.
    FRetired = std::move(FLink);
    Tell(TTerminateInfo{-1, true, false, {}});
  }

  TWorkerConverters& FOwner;
  const int FIndex;
  TRowConverter& FInProcess;
  bool FInProcessRow = false;
  std::unique_ptr<TWorkerLink> FLink;     // the worker of the row, until it is gone
  std::unique_ptr<TWorkerLink> FRetired;  // the last row's, kept until the next row
  TRowOrder FOrder;                       // the row, for a worker given it later
  TPathFileName FOutputName;
  TFailure FLastError;
  TPathFileName FOutput;
  bool FWaiting = false;    // the row waits for the fork server to fork its worker
  bool FPreparing = false;  // the worker's answer to the row's preparation has not come yet
  bool FTaskTold = false;   // the task's notice was given
  bool FStopping = false;   // the row was asked to stop
  bool FEndTold = false;    // its final notice was given before its process ended
};

TWorkerConverters::TWorkerConverters(TFFEncoder& AFirst, TFFDecoder& AProbe, TWorkerZygote* AZygote)
    : FInProcess(AFirst, AProbe),
      FZygote(AZygote != nullptr ? *AZygote : FOwnZygote),
      FFirst(AFirst),
      FSandbox(WorkerSandboxWanted()),
      FWatchdog(WorkerWatchdogTime()) {}

TWorkerConverters::~TWorkerConverters() {
  // A server of the caller's may get ready after the slots are gone.
  FZygote.CancelWait();
}

void TWorkerConverters::BatchStarts() {
  if (InProcessReason(FFirst).empty()) FZygote.Start(WorkerSetupOf(FFirst, FSandbox).LibraryPath);
}

void TWorkerConverters::ServerSettled() {
  for (auto& slot : FSlots) slot->ServerSettled();
}

TRowConverter& TWorkerConverters::At(int ASlot) {
  while (static_cast<int>(FSlots.size()) <= ASlot)
    FSlots.push_back(std::make_unique<TSlot>(*this, static_cast<int>(FSlots.size())));
  return *FSlots[ASlot];
}

void TWorkerConverters::SetEvents(TProgressEvent AProgress, TTerminateEvent ATerminate) {
  FOnProgress = AProgress;
  FOnTerminate = ATerminate;
  FInProcess.SetEvents(std::move(AProgress), std::move(ATerminate));
}

void TWorkerConverters::SetPreparedEvent(TPreparedEvent APrepared) {
  FOnPrepared = std::move(APrepared);
}

void TWorkerConverters::Pause() {
  FPaused = true;
  for (auto& slot : FSlots) slot->Pause();
  FInProcess.Pause();
}

void TWorkerConverters::Resume() {
  FPaused = false;
  for (auto& slot : FSlots) slot->Resume();
  FInProcess.Resume();
}

void TWorkerConverters::Stop(bool AWait) {
  FPaused = false;
  // All are told before any is waited for.
  for (auto& slot : FSlots) slot->Stop(false);
  FInProcess.Stop(AWait);
  while (AWait &&
         std::any_of(FSlots.begin(), FSlots.end(), [](auto& ASlot) { return ASlot->Busy(); }))
    WaitForMainThreadCalls(std::chrono::milliseconds(20));
}

void TWorkerConverters::Clear() {
  FInProcess.Clear();
}

bool TWorkerConverters::Converting(int ASlot) const {
  return ASlot < static_cast<int>(FSlots.size()) && FSlots[ASlot]->Converting();
}

bool TWorkerConverters::Busy(int ASlot) const {
  return ASlot < static_cast<int>(FSlots.size()) && FSlots[ASlot]->Busy();
}
