// SPDX-License-Identifier: GPL-3.0-or-later
// Both forms of "vorandel-cli convert" run as a batch of the runner: its rows, its in-process
// converters, its notices, and the loop that steps it on the main thread until it ends.
#pragma once

#include "BatchRunner.h"
#include "EncoderConverters.h"
#include "FFDecode.h"
#include "FFEncode.h"

// A batch of the command line with the rows of AInputs.
class TCliBatch {
 public:
  // AEncoder, with its libraries loaded, is the first converter; AProbe reads the inputs' facts.
  TCliBatch(TFFEncoder& AEncoder, TFFDecoder& AProbe, const std::vector<TPathFileName>& AInputs,
            TBatchNotices& ANotices);
  TCliBatch(const TCliBatch&) = delete;
  TCliBatch& operator=(const TCliBatch&) = delete;

  // Converts the rows with the requests of ASource, up to AAtOnce at once: steps the batch and
  // serves the converters' deliveries until it ends. A stop signal (SIGINT, SIGTERM, SIGHUP)
  // stops it; the rows converting then end "Abort" with their files closed and in place, and no
  // further row starts.
  void Run(TRequestSource ASource, int AAtOnce);

  const TRowRecord& Row(int ARow) const { return FRunner.Rows()[ARow]; }

 private:
  TEncoderConverters FConverters;
  TBatchRunner FRunner;
};
