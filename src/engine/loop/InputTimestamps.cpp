// SPDX-License-Identifier: GPL-3.0-or-later
// Input timestamps the loop cannot trust.
#include "loop/InputTimestamps.h"

bool BeyondTheFile(std::int64_t ATimestamp, std::int64_t AStreamClock, std::int64_t AFileLength,
                   std::int64_t AThreshold, std::int64_t ANoValue) {
  if (ATimestamp == ANoValue || AStreamClock == ANoValue || AFileLength == ANoValue ||
      AFileLength <= 0)
    return false;
  // Differences of damaged values can exceed the 64-bit range.
  const long double distance =
      static_cast<long double>(ATimestamp) - static_cast<long double>(AStreamClock);
  // Compares the absolute distance with the length plus threshold. With a clock of 10 s, a length
  // of 60 s and a threshold of 5 s, a timestamp of 80 s is 70 s away and counts as beyond the
  // file.
  return (distance < 0 ? -distance : distance) >
         static_cast<long double>(AFileLength) + static_cast<long double>(AThreshold);
}

std::int64_t LengthFromStreamStart(std::int64_t AFileStart, std::int64_t AFileLength,
                                   std::int64_t AStreamStart, std::int64_t ANoValue) {
  if (AFileLength == ANoValue || AFileStart == ANoValue || AStreamStart == ANoValue)
    return AFileLength;
  // File start 0, length 3600 s, stream start 1000 s: 2600 s remain.
  const long double length = static_cast<long double>(AFileStart) +
                             static_cast<long double>(AFileLength) -
                             static_cast<long double>(AStreamStart);
  // A stream starting after the file's end gets 0.
  if (length < 0) return 0;
  // A stream starting before the file's start would exceed the length (start -10 s gives 3610 s),
  // so it is held at the file's length.
  return length > static_cast<long double>(AFileLength) ? AFileLength
                                                        : static_cast<std::int64_t>(length);
}
