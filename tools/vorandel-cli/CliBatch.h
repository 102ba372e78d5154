// SPDX-License-Identifier: GPL-3.0-or-later
// Both forms of "vorandel-cli convert" run as a batch of the runner: its rows, its converters
// (each row in a worker process of its own), its notices, and the loop that steps it on the main
// thread until it ends.
#pragma once

#include "BatchRunner.h"
#include "FFDecode.h"
#include "FFEncode.h"
#include "WorkerConverters.h"

// Starts the fork server of a command's workers for the libraries of the program's folder before
// the command loads them itself (LoadProgramLibraries), so that both load at once.
void StartForkServer(TWorkerZygote& AZygote);

// A batch of the command line with the rows of AInputs.
class TCliBatch {
 public:
  // AEncoder, with its libraries loaded, gives the workers their settings; AProbe reads the
  // inputs' facts of a row converted in this process. ASandbox: the workers are sandboxed.
  // AZygote (the command's, from StartForkServer) forks the workers.
  TCliBatch(TFFEncoder& AEncoder, TFFDecoder& AProbe, const std::vector<TPathFileName>& AInputs,
            TBatchNotices& ANotices, bool ASandbox, TWorkerZygote& AZygote);
  TCliBatch(const TCliBatch&) = delete;
  TCliBatch& operator=(const TCliBatch&) = delete;

  // Converts the rows with the requests of ASource, up to AAtOnce at once: steps the batch and
  // serves the converters' deliveries until it ends. A stop signal (SIGINT, SIGTERM, SIGHUP)
  // stops it; the rows converting then end "Abort" with their files closed and in place, and no
  // further row starts. With ACheckOutputs each "Done" output is checked as the window checks it.
  void Run(TRequestSource ASource, int AAtOnce, bool ACheckOutputs);

  const TRowRecord& Row(int ARow) const { return FRunner.Rows()[ARow]; }

 private:
  TWorkerConverters FConverters;
  TBatchRunner FRunner;
};
