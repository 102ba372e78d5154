// SPDX-License-Identifier: GPL-3.0-or-later
// The native deinterlacer: the 5-tap filter of the odd lines and the formats it accepts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Deinterlace.h"

namespace {

TEST(Deinterlace, FiltersOddLinesOnly) {
  // One column of 6 lines; odd lines take (-1, 4, 2, 4, -1) / 8 with repeated edges.
  const std::uint8_t src[6] = {0, 80, 16, 200, 32, 255};
  std::uint8_t dst[6] = {};
  DeinterlacePlane(src, 1, dst, 1, 1, 6);
  const auto f = [](int a, int b, int c, int d, int e) {
    return std::clamp((-a + 4 * b + 2 * c + 4 * d - e + 4) >> 3, 0, 255);
  };
  EXPECT_EQ(dst[0], 0);
  EXPECT_EQ(dst[1], f(0, 0, 80, 16, 200));
  EXPECT_EQ(dst[2], 16);
  EXPECT_EQ(dst[3], f(80, 16, 200, 32, 255));
  EXPECT_EQ(dst[4], 32);
  EXPECT_EQ(dst[5], f(200, 32, 255, 255, 255));
  // A flat picture stays flat; a field difference is smoothed away.
  std::vector<std::uint8_t> combed(8 * 8), out(8 * 8);
  for (int y = 0; y < 8; ++y) std::memset(&combed[y * 8], y % 2 ? 200 : 40, 8);
  DeinterlacePlane(combed.data(), 8, out.data(), 8, 8, 8);
  EXPECT_EQ(out[1 * 8 + 3], f(40, 40, 200, 40, 200));
  EXPECT_LT(out[3 * 8], 200);
}

TEST(Deinterlace, Formats) {
  EXPECT_NE(DeinterlaceFormat(AV_PIX_FMT_YUV420P), nullptr);
  EXPECT_NE(DeinterlaceFormat(AV_PIX_FMT_GRAY8), nullptr);
  EXPECT_EQ(DeinterlaceFormat(AV_PIX_FMT_RGB24), nullptr);
  EXPECT_EQ(DeinterlaceFormat(AV_PIX_FMT_NV12), nullptr);
  std::uint8_t y[16] = {}, dst[16] = {};
  const std::uint8_t* src[4] = {y};
  std::uint8_t* out[4] = {dst};
  const int strides[4] = {4};
  EXPECT_FALSE(DeinterlacePicture(src, strides, out, strides, AV_PIX_FMT_RGB24, 4, 4));
  EXPECT_TRUE(DeinterlacePicture(src, strides, out, strides, AV_PIX_FMT_GRAY8, 4, 4));
}

}  // namespace
