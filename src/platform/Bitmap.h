// SPDX-License-Identifier: GPL-3.0-or-later
// TBitmap: a device-independent picture in memory, as hooks and previews hand it around: rows
// bottom-up, each row padded to a multiple of 32 bits, one of five pixel formats.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

// Pixel formats of a bitmap; the ordinals 0 to 2 (device-dependent, 1-bit, 4-bit) are not
// offered. Any int is a value of the type, so that setters can refuse the ordinals outside.
enum TBMPPixelFormat : int { pf8bit = 3, pf15bit = 4, pf16bit = 5, pf24bit = 6, pf32bit = 7 };

class TBitmap {
 public:
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  TBMPPixelFormat PixelFormat() const { return FPixelFormat; }
  // Bits stored per pixel: 8, 16, 16, 24, 32.
  int BitsPerPixel() const;
  // Bytes per row: width × bits per pixel rounded up to a multiple of 32 bits.
  int RowSize() const;

  // Both keep nothing of the old pixels when the geometry changes (the new pixels are zero).
  void SetSize(int AWidth, int AHeight);
  void SetPixelFormat(TBMPPixelFormat AFormat);
  // Takes the size, pixel format and pixels of ASource.
  void Assign(const TBitmap& ASource);

  // Row ARow counted from the top; rows lie bottom-up in memory.
  std::uint8_t* ScanLine(int ARow);
  const std::uint8_t* ScanLine(int ARow) const;
  // The whole pixel memory, bottom row first (Height() × RowSize() bytes).
  const std::uint8_t* Bits() const { return FBits.data(); }

  // The drawing-surface lock: held by whoever draws into or reads the pixels while another
  // thread may do the same.
  void Lock() { FLock.lock(); }
  void Unlock() { FLock.unlock(); }

 private:
  void Reallocate();

  int FWidth = 0;
  int FHeight = 0;
  TBMPPixelFormat FPixelFormat = pf24bit;
  std::vector<std::uint8_t> FBits;
  std::recursive_mutex FLock;
};

// Holds a bitmap's drawing-surface lock for a scope.
class TBitmapLock {
 public:
  explicit TBitmapLock(TBitmap& ABitmap) : FBitmap(ABitmap) { FBitmap.Lock(); }
  ~TBitmapLock() { FBitmap.Unlock(); }
  TBitmapLock(const TBitmapLock&) = delete;
  TBitmapLock& operator=(const TBitmapLock&) = delete;

 private:
  TBitmap& FBitmap;
};
