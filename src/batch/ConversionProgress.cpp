// SPDX-License-Identifier: GPL-3.0-or-later
// How far a conversion has come and how long it still takes.
#include "ConversionProgress.h"

#include <algorithm>
#include <limits>

std::optional<int> PercentDone(std::int64_t ACurrent, std::int64_t ATotal) {
  if (ATotal <= 0) return std::nullopt;
  if (ACurrent <= 0) return 0;
  if (ACurrent >= ATotal) return 100;
  // ACurrent < ATotal, so the product fits in 128 bits and the result is below 100.
  return static_cast<int>(static_cast<__int128>(ACurrent) * 100 / ATotal);
}

std::optional<std::int64_t> TimeLeft(std::int64_t AElapsed, std::int64_t ADone,
                                     std::int64_t ATotal) {
  if (ATotal <= 0 || ADone <= 0 || AElapsed <= 0) return std::nullopt;
  if (ADone >= ATotal) return 0;
  const __int128 left = static_cast<__int128>(AElapsed) * (ATotal - ADone) / ADone;
  return static_cast<std::int64_t>(
      std::min<__int128>(left, std::numeric_limits<std::int64_t>::max()));
}

double ConvertedShare(bool ADone, std::int64_t ACurrent, std::int64_t ATotal) {
  if (ADone) return 1.0;
  if (ATotal <= 0) return 0.0;
  return std::clamp(static_cast<double>(ACurrent) / static_cast<double>(ATotal), 0.0, 1.0);
}
