// SPDX-License-Identifier: GPL-3.0-or-later
// The slots of a batch in worker processes: each row is prepared and converted by a worker of its
// own, sandboxed, so that a crash or a hang inside the libraries costs that row alone. A worker
// that dies fails its row ("The conversion process ended unexpectedly (signal 11, Segmentation
// fault)", kind crash) and its temporary output is removed; one silent for longer than the
// watchdog's time is ended and its row fails ("The conversion stopped responding", kind hang).
// Pause, Resume and Stop reach the workers. A row that needs what cannot cross to another process
// (a handler that runs inside the job, the preview, a loadable frame hook, a stream as input)
// converts in this process on the in-process slots, and the log says so. Prepare gives a worker
// its row and returns at once (rkPending): the worker's answer comes as the prepared event, so
// that the program's thread never waits for a worker. The workers are forked by a fork server
// (TWorkerZygote) that has loaded the libraries, so that a row does not wait for a process to
// start and load them. The server starts with the batch; a row prepared while it still loads
// them stays pending until it is ready (or the server ended, or ServerWait passed: then its
// worker is started as a program).
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "EncoderConverters.h"
#include "FFDecode.h"
#include "FFEncode.h"
#include "RowConverter.h"
#include "WorkerZygote.h"

// Why the row converts in this process, with the encoder's handlers; empty when a worker can.
std::string InProcessReason(const TRowOrder& AOrder, const TCustomEncoder& AEncoder);
// Why every row converts in this process with the encoder's handlers (the preview, a handler of
// the conversion's pictures, sound or input); empty when rows may convert in workers.
std::string InProcessReason(const TCustomEncoder& AEncoder);

// How long a row waits for a fork server that still loads its libraries before its worker is
// started as a program instead: far longer than the server takes.
inline constexpr std::chrono::seconds cServerWait{5};

// The output name a row's request asks for; its temporary is named after it.
TPathFileName RequestedOutput(const TRowOrder& AOrder);

class TWorkerConverters : public TRowConverters {
 public:
  // AFirst (the caller's) gives the workers their settings and is the first in-process slot;
  // AProbe reads the inputs of the rows converted in this process. The workers come from AZygote
  // where given (the caller's, which outlives the slots and may have been started before), else
  // from a fork server of the slots' own.
  TWorkerConverters(TFFEncoder& AFirst, TFFDecoder& AProbe, TWorkerZygote* AZygote = nullptr);
  ~TWorkerConverters() override;

  TRowConverter& At(int ASlot) override;
  // Starts the fork server, unless every row converts in this process.
  void BatchStarts() override;
  void SetEvents(TProgressEvent AProgress, TTerminateEvent ATerminate) override;
  void SetPreparedEvent(TPreparedEvent APrepared) override;
  void Pause() override;
  void Resume() override;
  void Stop(bool AWait) override;
  void Clear() override;

  // Whether the workers are sandboxed (WorkerSandboxWanted by default).
  void SetSandbox(bool ASandbox) { FSandbox = ASandbox; }
  // How long a worker may send nothing (WorkerWatchdogTime by default).
  void SetWatchdog(std::chrono::milliseconds ATime) { FWatchdog = ATime; }
  // How long a row waits for a fork server that loads its libraries (cServerWait by default).
  void SetServerWait(std::chrono::milliseconds ATime) { FServerWait = ATime; }
  // The in-process slots' encoders.
  TEncoderPool& Encoders() { return FInProcess.Encoders(); }
  // Whether slot ASlot has a worker whose end has not been told yet.
  bool Busy(int ASlot) const;
  // Whether slot ASlot's row converts: from its start until its task's notice.
  bool Converting(int ASlot) const;
  // The workers are paused.
  bool Paused() const { return FPaused; }
  // The fork server of the workers (started with the batch, or with the first row that converts
  // in a worker).
  TWorkerZygote& Zygote() { return FZygote; }

 private:
  class TSlot;
  // The rows that waited for the fork server get their workers.
  void ServerSettled();
  TEncoderConverters FInProcess;
  TWorkerZygote FOwnZygote;
  TWorkerZygote& FZygote;
  TFFEncoder& FFirst;
  std::vector<std::unique_ptr<TSlot>> FSlots;
  TProgressEvent FOnProgress;
  TTerminateEvent FOnTerminate;
  TPreparedEvent FOnPrepared;
  bool FSandbox;
  std::chrono::milliseconds FWatchdog;
  std::chrono::milliseconds FServerWait = cServerWait;
  bool FPaused = false;
};
