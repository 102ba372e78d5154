// SPDX-License-Identifier: GPL-3.0-or-later
// Input timestamps the loop cannot trust.
#pragma once

#include <cstdint>

// Whether a packet's timestamp lies further from its stream's clock (both in microseconds)
// than the whole file lasts, plus AThreshold: no stream of the file can hold such a value, so it
// is damage (one flipped bit of a packet header) rather than a gap. False when the timestamp,
// the clock or the file's length is missing (ANoValue) or the length is not positive.
bool BeyondTheFile(std::int64_t ATimestamp, std::int64_t AStreamClock, std::int64_t AFileLength,
                   std::int64_t AThreshold, std::int64_t ANoValue);
