// SPDX-License-Identifier: GPL-3.0-or-later
// Small planar YUV pictures for the tests of the native filters: made sample by sample and read
// back by plane, row and column.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "filters/FFmpegNativeFilter.h"

// The value of each sample of a picture, by plane, row and column.
using TSampleValue = std::function<int(int APlane, int ARow, int ACol)>;

inline int PlaneWidth(const AVFrame& AFrame, int APlane) {
  const AVPixFmtDescriptor* desc =
      FF.av_pix_fmt_desc_get(static_cast<AVPixelFormat>(AFrame.format));
  return APlane == 0 ? AFrame.width : AV_CEIL_RSHIFT(AFrame.width, desc->log2_chroma_w);
}

inline int PlaneHeight(const AVFrame& AFrame, int APlane) {
  const AVPixFmtDescriptor* desc =
      FF.av_pix_fmt_desc_get(static_cast<AVPixelFormat>(AFrame.format));
  return APlane == 0 ? AFrame.height : AV_CEIL_RSHIFT(AFrame.height, desc->log2_chroma_h);
}

inline std::uint8_t& Sample(const AVFrame& AFrame, int APlane, int ARow, int ACol) {
  return AFrame.data[APlane][ARow * AFrame.linesize[APlane] + ACol];
}

inline TFramePtr Picture(AVPixelFormat AFormat, int AWidth, int AHeight,
                         const TSampleValue& AValue) {
  TFramePtr frame(FF.av_frame_alloc());
  frame->format = AFormat;
  frame->width = AWidth;
  frame->height = AHeight;
  EXPECT_GE(FF.av_frame_get_buffer(frame.get(), 0), 0);
  for (int plane = 0; plane < 3; ++plane)
    for (int row = 0; row < PlaneHeight(*frame, plane); ++row)
      for (int col = 0; col < PlaneWidth(*frame, plane); ++col)
        Sample(*frame, plane, row, col) = static_cast<std::uint8_t>(AValue(plane, row, col));
  return frame;
}

inline TVideoGeometry GeometryOf(const AVFrame& AFrame) {
  TVideoGeometry g;
  g.Width = AFrame.width;
  g.Height = AFrame.height;
  g.Format = static_cast<AVPixelFormat>(AFrame.format);
  g.SampleAspect = AFrame.sample_aspect_ratio;
  return g;
}

// Filters one picture with a configured filter; the one picture it puts out.
inline TFramePtr FilterPicture(TNativeVideoFilter& AFilter, TFramePtr AIn) {
  std::vector<TFramePtr> out;
  EXPECT_EQ(AFilter.Filter(std::move(AIn), out), 0);
  EXPECT_EQ(out.size(), 1u);
  return out.empty() ? nullptr : std::move(out.front());
}
