// SPDX-License-Identifier: GPL-3.0-or-later
// The add flow's probe worker.
#include "ProbeWorker.h"

#include "WorkerLink.h"

namespace {

constexpr const char* cProbeUnreadable = "The probe process sent what cannot be read";

}  // namespace

TProbeWorker::TProbeWorker(const TCustomEncoder& AEncoder)
    : FEncoder(AEncoder), FSandbox(WorkerSandboxWanted()), FWatchdog(WorkerWatchdogTime()) {}

TProbeWorker::~TProbeWorker() = default;

long TProbeWorker::Pid() const {
  return FLink ? static_cast<long>(FLink->Pid()) : -1;
}

// The frame callback records an answer only for a wmProbed frame, and one that does not read as a
// probe becomes a crash with cProbeUnreadable; hello and log frames are handled and leave Probe
// waiting.
void TProbeWorker::StartWorker() {
  FLink = std::make_unique<TWorkerLink>(
      WorkerSetupOf(FEncoder, FSandbox), FWatchdog,
      [this](const TFrame& AFrame) {
        if (AFrame.Type == wmHello) {
          if (const auto report = FromWireBytes<TSandboxReport>(AFrame.Payload))
            NoteSandbox(*report);
        } else if (AFrame.Type == wmLog) {
          LogWorkerLine(AFrame);
        } else if (AFrame.Type == wmProbed) {
          const std::optional<TWorkerProbe> probe = FromWireBytes<TWorkerProbe>(AFrame.Payload);
          if (probe)
            FAnswer = TProbeAnswer{probe->Facts, {fkOpenInput, 0, "probe", probe->Error}};
          else
            FAnswer = TProbeAnswer{{}, {fkCrash, 0, "probe", cProbeUnreadable}};
        }
      },
      [this](const TWorkerExit& AExit) {
        // An answer that already came is kept, so a worker ending after its result still counts as
        // having probed the file; the link is moved aside rather than freed inside its own
        // callback.
        if (!FAnswer) {
          TProbeAnswer answer;
          answer.Failure =
              TFailure{AExit.Hung ? fkHang : fkCrash, 0, "probe", WorkerEndReason("probe", AExit)};
          FAnswer = answer;
        }
        // The next file starts a new worker.
        FRetired = std::move(FLink);
      });
}

TProbeAnswer TProbeWorker::Probe(const TPathFileName& AFile, const std::function<void()>& AWait) {
  // Frees the link set aside by the last exit callback; FLink is then empty, so a new worker
  // starts.
  FRetired.reset();
  if (!FLink) {
    try {
      StartWorker();
    } catch (const std::exception& e) {
      // Without a worker the file is not probed: it cannot be read, and the next one tries again.
      return TProbeAnswer{{}, {fkInternal, 0, "probe", e.what()}};
    }
  }
  // Cleared before sending, so that only this file's answer or this worker's end stops the loop.
  FAnswer.reset();
  FLink->Send(MessageFrame(wmProbe, AFile));
  while (!FAnswer) AWait();
  TProbeAnswer answer = std::move(*FAnswer);
  // Left empty between calls, so a worker that ends while idle records that end and sets its link
  // aside for the next call to replace.
  FAnswer.reset();
  return answer;
}
