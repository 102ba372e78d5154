// SPDX-License-Identifier: GPL-3.0-or-later
// TBitmap: pixel memory of a device-independent bitmap, rows bottom-up.
#include "Bitmap.h"

#include <algorithm>
#include <cstddef>
#include <utility>

int TBitmap::BitsPerPixel() const {
  switch (FPixelFormat) {
    case pf8bit:
      return 8;
    case pf15bit:
    case pf16bit:
      return 16;
    case pf24bit:
      return 24;
    case pf32bit:
      return 32;
  }
  // Any other value of the enum is sized as pf24bit, the default format.
  return 24;
}

int TBitmap::RowSize() const {
  // Rounds up to whole 32-bit words: width 5 at 24 bits is 120 bits, (120 + 31) / 32 = 4 words, so
  // 16 bytes.
  return (FWidth * BitsPerPixel() + 31) / 32 * 4;
}

void TBitmap::SetSize(int AWidth, int AHeight) {
  // Negative sizes become 0; an unchanged size returns before Reallocate, so its pixels stay.
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  if (AWidth == FWidth && AHeight == FHeight) return;
  FWidth = AWidth;
  FHeight = AHeight;
  Reallocate();
}

void TBitmap::SetPixelFormat(TBMPPixelFormat AFormat) {
  if (AFormat == FPixelFormat) return;
  FPixelFormat = AFormat;
  Reallocate();
}

void TBitmap::Assign(const TBitmap& ASource) {
  if (&ASource == this) return;
  FWidth = ASource.FWidth;
  FHeight = ASource.FHeight;
  FPixelFormat = ASource.FPixelFormat;
  // The pixel memory is copied, the lock is not.
  FBits = ASource.FBits;
}

std::uint8_t* TBitmap::ScanLine(int ARow) {
  return const_cast<std::uint8_t*>(std::as_const(*this).ScanLine(ARow));
}

const std::uint8_t* TBitmap::ScanLine(int ARow) const {
  // ARow must lie in 0 to Height() - 1; row 0 is the last row in memory, so with height 3 it
  // starts at 2 × RowSize.
  return FBits.data() + static_cast<std::size_t>(FHeight - 1 - ARow) * RowSize();
}

void TBitmap::Reallocate() {
  // Every byte, padding included, starts as zero.
  FBits.assign(static_cast<std::size_t>(FHeight) * RowSize(), 0);
}
