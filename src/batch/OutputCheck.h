// SPDX-License-Identifier: GPL-3.0-or-later
// The check of a converted file: the streams the request asked for are there, the input was read
// to its end, and the file lasts as long as what was converted. A broken output must not read
// "Done", nor a whole one "Fail". The one rule of the window and the command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FFEncodeRecords.h"
#include "RowRequest.h"

// What a row's request asked of its output.
struct TOutputExpectation {
  bool Video = false;
  bool Audio = false;
  std::int64_t Duration = -1;  // microseconds; -1 when it cannot be told
  std::int64_t Bytes = -1;     // about how large the file gets (EstimatedBytes); -1: not told
  // The output is probed after a "Done" and checked; false for one the probe cannot read back as
  // media (MuxerFileIsMedia), which is not checked at all.
  bool Probed = true;
  friend bool operator==(const TOutputExpectation&, const TOutputExpectation&) = default;
};

// A stream is asked for when the input has one and the options do not disable it. The duration
// is the input's from the options' start, or the "t" length when that ends earlier; nothing is
// expected of an input the probe could not read.
TOutputExpectation ExpectationOf(const TOutputOptions& AOptions, const TProbeFacts& AInput);

// Whether the one file the muxer of that name writes is media the probe reads back with its
// length: not a checksum or hash of the packets or frames, nor text, nor a video stream without
// a container, nor raw samples or pictures without a header, whose format only the name given to
// the muxer tells.
bool MuxerFileIsMedia(std::string_view AMuxer);

// What the engine converted of the input, as the end of its task tells.
struct TConvertedInput {
  std::int64_t Duration = -1;      // the end of the output it wrote, microseconds; -1 unknown
  bool DurationEstimated = false;  // the input's duration was only estimated from its bit rate
};
TConvertedInput ConvertedInputOf(const TTerminateInfo& AInfo);

// About how large the output gets: the asked bit rates (where one is not asked, what the
// encoders commonly give: PCM audio its sample rate x channels x 16 bits) over the expected
// duration, with a tenth more and 1 MB for the container. -1 without an expected duration.
std::int64_t EstimatedBytes(const TOutputOptions& AOptions, const TOutputExpectation& AExpected);

// The largest difference between the asked and the written duration that still passes:
// max(1 s, 2 % of the asked duration).
std::int64_t DurationTolerance(std::int64_t AExpected);

// Why the output, as the probe read it, falls short ("Output check: ..."); empty when it passes.
// In order: the output cannot be read; an asked stream is missing; less was converted than the
// input's duration asks (the input ends early: cut short, or truncated while it was read),
// unless that duration was only estimated; the output's duration differs from what was
// converted (from the asked one when that is not known). A duration that is not known is not
// compared; more converted than the input's header tells is no fault.
std::optional<std::string> OutputCheckFailure(const TOutputExpectation& AExpected,
                                              const TConvertedInput& AConverted,
                                              const TProbeFacts& AOutput);
