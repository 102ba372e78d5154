// SPDX-License-Identifier: GPL-3.0-or-later
// The request of one list row from the selections, what the probe found and the row's paths, or
// the reason the row fails before the engine is asked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Failure.h"
#include "FileSystem.h"
#include "PresetRequest.h"

// What the probe found in the row's input.
struct TProbeFacts {
  bool Opened = false;  // the probe could open the file
  int VideoWidth = -1;  // of the first video stream; -1 without one
  int VideoHeight = -1;
  bool HasAudio = false;
  bool HasVideo = false;       // a video stream that is not an attached picture
  std::int64_t Duration = -1;  // of the file, microseconds; -1 when unknown
  int FrameRateNum = -1;       // of the first video stream; -1/-1 without one
  int FrameRateDen = -1;
  // The input can be read again from its start (a file, not a pipe, FIFO or device stream).
  bool Seekable = true;
};

class TFFDecoder;

// Opens the input with the probe, reads the facts and closes it again.
TProbeFacts ProbeFactsOf(TFFDecoder& AProbe, const TPathFileName& AInput);
// The facts of the file the probe has open (a file it loaded, or a context it was handed), which
// it keeps open.
TProbeFacts FactsOfOpenFile(TFFDecoder& AProbe);

struct TRowRequest {
  std::optional<TFailure> Failure;  // why the row fails before the engine is asked
  TOutputOptions Options;           // the request when there is no failure
};

// Where a row's output may go.
struct TRowOutput {
  // What happens to a taken name: replaced, or the next free "-N" name taken (RowOutputName).
  TOutputPolicy Policy = opFreeName;
  // The batch's inputs: the output never replaces them (nor the row's own input, which the
  // engine knows).
  std::vector<TPathFileName> ProtectedInputs;
  // The batch's other outputs: a free "-N" name is never one of them.
  std::vector<TPathFileName> ReservedOutputs;
};

// First makes the engine's "nativeeq" and "nativehue" filters known, so that the row's filter
// text may name them. Then, in order: an input that is a stream (a pipe, a FIFO, a device) fails
// (kind request: "Fail"), since the probe has read its start, which the conversion would miss;
// an opened input without audio fails (kind no-audio: "Fail-This file has no audio"); the
// selections are collected (an unreadable number fails, kind request). The request's output
// takes a taken name by AOutput's policy and never writes over the protected inputs; the
// engine refuses an output that would. An input the probe could not open is converted at
// 640x480. An opened input without video asks for no video (no codec, size, rate or bit rate):
// the output holds its audio alone. A disc output's norm and an original frame size are fitted to
// the source (FitDiscNorm, FitOriginalSize).
TRowRequest BuildRowRequest(const TPresetSelections& ASelections, const TProbeFacts& AProbe,
                            const TRowOutput& AOutput);
