// SPDX-License-Identifier: GPL-3.0-or-later
// Sums of times that stay at the ends of the 64-bit range instead of wrapping: stamps read from
// damaged files can lie anywhere in it.
#pragma once

#include <cstdint>
#include <limits>

inline std::int64_t SaturatedAdd(std::int64_t A, std::int64_t B) {
  std::int64_t sum;
  if (!__builtin_add_overflow(A, B, &sum)) return sum;
  return B > 0 ? std::numeric_limits<std::int64_t>::max()
               : std::numeric_limits<std::int64_t>::min();
}

inline std::int64_t SaturatedSub(std::int64_t A, std::int64_t B) {
  std::int64_t difference;
  if (!__builtin_sub_overflow(A, B, &difference)) return difference;
  return B < 0 ? std::numeric_limits<std::int64_t>::max()
               : std::numeric_limits<std::int64_t>::min();
}

inline std::int64_t SaturatedMul(std::int64_t A, std::int64_t B) {
  std::int64_t product;
  if (!__builtin_mul_overflow(A, B, &product)) return product;
  return (A < 0) != (B < 0) ? std::numeric_limits<std::int64_t>::min()
                            : std::numeric_limits<std::int64_t>::max();
}
