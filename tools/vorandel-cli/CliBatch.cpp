// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's batch: the runner stepped on the main thread until it ends.
#include "CliBatch.h"

#include <chrono>

#include "MainThread.h"
#include "StopSignals.h"

void StartForkServer(TWorkerZygote& AZygote) {
  // The folder LoadProgramLibraries loads them from, so that the batch finds this server its own.
  AZygote.Start(ProgramFolder());
}

TCliBatch::TCliBatch(TFFEncoder& AEncoder, TFFDecoder& AProbe,
                     const std::vector<TPathFileName>& AInputs, TBatchNotices& ANotices,
                     bool ASandbox, TWorkerZygote& AZygote)
    : FConverters(AEncoder, AProbe, &AZygote), FRunner(FConverters, AProbe, ANotices) {
  FConverters.SetSandbox(ASandbox);
  for (const TPathFileName& input : AInputs) {
    TRowRecord row;
    row.Input = input;
    FRunner.Rows().push_back(row);
  }
}

void TCliBatch::Run(TRequestSource ASource, int AAtOnce, bool ACheckOutputs) {
  FRunner.Start(std::move(ASource), AAtOnce, ACheckOutputs);
  while (FRunner.Active()) {
    if (StopSignal()) {
      FRunner.Stop();
      break;
    }
    // The converters deliver their events on this thread while it waits.
    if (FRunner.Step() == bsWait) WaitForMainThreadCalls(std::chrono::milliseconds(50));
  }
  ProcessMainThreadCalls();
}
