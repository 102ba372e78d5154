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

// How long the file lasts from a stream's first timestamp on (all in microseconds): from there
// to the file's end. A container measures its length from the earliest stream's start, so a
// stream whose timestamps start hours after the others' (damage) would make every gap in it
// look possible; from its own start its length is what it really holds. The file's length when
// the stream's start or the file's start is missing (ANoValue); never below 0.
std::int64_t LengthFromStreamStart(std::int64_t AFileStart, std::int64_t AFileLength,
                                   std::int64_t AStreamStart, std::int64_t ANoValue);
