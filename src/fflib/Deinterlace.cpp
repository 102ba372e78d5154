// SPDX-License-Identifier: GPL-3.0-or-later
// The native intra-frame deinterlacer: every second line becomes the vertical 5-tap filter
// (-1, 4, 2, 4, -1) / 8 of its neighbours, for 8-bit planar YUV and gray pictures.
#include "Deinterlace.h"

#include <algorithm>
#include <cstring>

namespace {

// Each row gives the format, its plane count, and the right shifts of the chroma width and height.
// For example, 4:2:0 halves chroma both ways (1, 1), 4:1:0 quarters it both ways (2, 2), and gray
// has a single plane.
const TDeinterlaceFormat Formats[] = {
    {AV_PIX_FMT_YUV420P, 3, 1, 1},  {AV_PIX_FMT_YUVJ420P, 3, 1, 1}, {AV_PIX_FMT_YUV422P, 3, 1, 0},
    {AV_PIX_FMT_YUVJ422P, 3, 1, 0}, {AV_PIX_FMT_YUV444P, 3, 0, 0},  {AV_PIX_FMT_YUVJ444P, 3, 0, 0},
    {AV_PIX_FMT_YUV440P, 3, 0, 1},  {AV_PIX_FMT_YUVJ440P, 3, 0, 1}, {AV_PIX_FMT_YUV411P, 3, 2, 0},
    {AV_PIX_FMT_YUV410P, 3, 2, 2},  {AV_PIX_FMT_GRAY8, 1, 0, 0},
};

}  // namespace

// A linear search; any format not in the table gives nullptr.
const TDeinterlaceFormat* DeinterlaceFormat(AVPixelFormat AFormat) {
  for (const TDeinterlaceFormat& f : Formats)
    if (f.Format == AFormat) return &f;
  return nullptr;
}

void DeinterlacePlane(const std::uint8_t* ASrc, int ASrcStride, std::uint8_t* ADst, int ADstStride,
                      int AWidth, int AHeight) {
  // Clamping the row index makes rows -2 and -1, and rows past the bottom, read the nearest edge
  // row. This needs AHeight of at least 1.
  const auto line = [&](int y) {
    return ASrc + static_cast<std::ptrdiff_t>(std::clamp(y, 0, AHeight - 1)) * ASrcStride;
  };
  for (int y = 0; y < AHeight; ++y) {
    std::uint8_t* out = ADst + static_cast<std::ptrdiff_t>(y) * ADstStride;
    // Even rows are copied unchanged, so only odd rows are rebuilt, and only from source rows.
    if (y % 2 == 0) {
      std::memcpy(out, line(y), AWidth);
      continue;
    }
    const std::uint8_t *m2 = line(y - 2), *m1 = line(y - 1), *c = line(y), *p1 = line(y + 1),
                       *p2 = line(y + 2);
    for (int x = 0; x < AWidth; ++x) {
      // The taps sum to 8, so a flat area is kept: all 100 gives 800, and (800+4)>>3 = 100. The +4
      // rounds to nearest, and the clamp holds the overshoot of the negative taps inside 0..255.
      const int sum = -m2[x] + 4 * m1[x] + 2 * c[x] + 4 * p1[x] - p2[x];
      out[x] = static_cast<std::uint8_t>(std::clamp((sum + 4) >> 3, 0, 255));
    }
  }
}

bool DeinterlacePicture(const std::uint8_t* const ASrc[4], const int ASrcStride[4],
                        std::uint8_t* const ADst[4], const int ADstStride[4], AVPixelFormat AFormat,
                        int AWidth, int AHeight) {
  const TDeinterlaceFormat* format = DeinterlaceFormat(AFormat);
  if (!format) return false;
  for (int p = 0; p < format->Planes; ++p) {
    // -((-w) >> s) divides by 2^s rounding up, so an odd size keeps its last chroma column. For
    // example, width 721 with shift 1 gives 361. Plane 0 is full size, and every other plane uses
    // the same shifts.
    const int w = p == 0 ? AWidth : -((-AWidth) >> format->ChromaShiftW);
    const int h = p == 0 ? AHeight : -((-AHeight) >> format->ChromaShiftH);
    DeinterlacePlane(ASrc[p], ASrcStride[p], ADst[p], ADstStride[p], w, h);
  }
  return true;
}
