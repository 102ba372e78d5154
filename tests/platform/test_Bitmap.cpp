// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of TBitmap: row sizes of the five pixel formats, bottom-up rows, reallocation.
#include <gtest/gtest.h>

#include "Bitmap.h"

// Each row takes width times bytes per pixel, rounded up to a multiple of 4: 641 bytes at 8 bits
// become 644, 642 × 3 = 1926 becomes 1928, and pf15bit stores 16 bits, so 1282 becomes 1284.
TEST(Bitmap, RowsArePaddedToWholeWords) {
  const struct {
    TBMPPixelFormat Format;
    int Width;
    int Bits;
    int RowSize;
  } Cases[] = {
      {pf8bit, 641, 8, 644},    {pf15bit, 641, 16, 1284}, {pf16bit, 641, 16, 1284},
      {pf24bit, 642, 24, 1928}, {pf24bit, 640, 24, 1920}, {pf32bit, 641, 32, 2564},
      {pf8bit, 1, 8, 4},        {pf24bit, 0, 24, 0},
  };
  for (const auto& c : Cases) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(c.Format);
    bitmap.SetSize(c.Width, 2);
    EXPECT_EQ(bitmap.BitsPerPixel(), c.Bits) << c.Format;
    EXPECT_EQ(bitmap.RowSize(), c.RowSize) << c.Format << " " << c.Width;
  }
}

TEST(Bitmap, RowsLieBottomUpInMemory) {
  TBitmap bitmap;
  bitmap.SetSize(5, 3);  // 24 bits: rows of 16 bytes
  // Row 0 lies last in memory: with three 16-byte rows it starts at offset 32, while row 2 starts
  // at Bits() itself.
  bitmap.ScanLine(0)[0] = 10;
  bitmap.ScanLine(2)[15] = 12;
  EXPECT_EQ(bitmap.Bits()[2 * 16], 10);
  EXPECT_EQ(bitmap.Bits()[15], 12);
  EXPECT_EQ(bitmap.ScanLine(1), bitmap.Bits() + 16);
}

TEST(Bitmap, OnlyAChangedGeometryClearsThePixels) {
  TBitmap bitmap;
  bitmap.SetSize(4, 4);
  bitmap.ScanLine(3)[0] = 99;
  // Repeating the same size and the format already in use keeps the pixels; only a new row size or
  // height reallocates.
  bitmap.SetSize(4, 4);
  bitmap.SetPixelFormat(pf24bit);
  EXPECT_EQ(bitmap.ScanLine(3)[0], 99);
  bitmap.SetPixelFormat(pf32bit);
  // 32 bits change the row size from 12 to 16 bytes, so the buffer is cleared.
  EXPECT_EQ(bitmap.ScanLine(3)[0], 0);
  bitmap.ScanLine(3)[0] = 99;
  bitmap.SetSize(4, 5);
  // A new height clears every row, the old ones too, not just the added one.
  EXPECT_EQ(bitmap.ScanLine(4)[0], 0);
  EXPECT_EQ(bitmap.ScanLine(3)[0], 0);
}
