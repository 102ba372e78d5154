// SPDX-License-Identifier: GPL-3.0-or-later
// The add flow's probe worker.
#include "ProbeWorker.h"

#include "WorkerLink.h"

std::string ProbeCrashReason(int AWaitStatus) {
  return "The probe process ended unexpectedly (" + WorkerEndText(AWaitStatus) + ")";
}

TProbeWorker::TProbeWorker(const TCustomEncoder& AEncoder)
    : FEncoder(AEncoder), FSandbox(WorkerSandboxWanted()), FWatchdog(WorkerWatchdogTime()) {}

TProbeWorker::~TProbeWorker() = default;

long TProbeWorker::Pid() const {
  return FLink ? static_cast<long>(FLink->Pid()) : -1;
}

TWorkerProbe TProbeWorker::Probe(const TPathFileName& AFile, const std::function<void()>& AWait) {
  FRetired.reset();
  if (!FLink)
    FLink = std::make_unique<TWorkerLink>(
        WorkerSetupOf(FEncoder, FSandbox), FWatchdog,
        [this](const TFrame& AFrame) {
          if (AFrame.Type == wmHello) {
            if (const auto report = FromWireBytes<TSandboxReport>(AFrame.Payload))
              NoteSandbox(*report);
          } else if (AFrame.Type == wmLog) {
            LogWorkerLine(AFrame);
          } else if (AFrame.Type == wmProbed) {
            FAnswer = FromWireBytes<TWorkerProbe>(AFrame.Payload);
            if (!FAnswer) FAnswer = TWorkerProbe{{}, "The probe process sent what cannot be read"};
          }
        },
        [this](const TWorkerExit& AExit) {
          if (!FAnswer) {
            TWorkerProbe answer;
            answer.Error =
                AExit.Hung ? cProbeStoppedResponding : ProbeCrashReason(AExit.WaitStatus);
            FAnswer = answer;
          }
          // The next file starts a new worker.
          FRetired = std::move(FLink);
        });
  FAnswer.reset();
  FLink->Send(MessageFrame(wmProbe, AFile));
  while (!FAnswer) AWait();
  TWorkerProbe answer = std::move(*FAnswer);
  FAnswer.reset();
  return answer;
}
