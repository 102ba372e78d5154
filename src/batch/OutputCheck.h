// SPDX-License-Identifier: GPL-3.0-or-later
// The check of a converted file: the streams the request asked for are there and the file lasts
// as long as was asked. A broken output must not read "Done".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "FFEncodeRecords.h"
#include "RowRequest.h"

// What a row's request asked of its output.
struct TOutputExpectation {
  bool Video = false;
  bool Audio = false;
  std::int64_t Duration = -1;  // microseconds; -1 when it cannot be told
};

// A stream is asked for when the input has one and the options do not disable it. The duration
// is the input's from the options' start, or the "t" length when that ends earlier; nothing is
// expected of an input the probe could not read.
TOutputExpectation ExpectationOf(const TOutputOptions& AOptions, const TProbeFacts& AInput);

// The largest difference between the asked and the written duration that still passes:
// max(1 s, 2 % of the asked duration).
std::int64_t DurationTolerance(std::int64_t AExpected);

// Why the output, as the probe read it, falls short of the expectation ("Output check: ...");
// empty when it passes. An output whose duration is unknown is not compared by duration.
std::optional<std::string> OutputCheckFailure(const TOutputExpectation& AExpected,
                                              const TProbeFacts& AOutput);
