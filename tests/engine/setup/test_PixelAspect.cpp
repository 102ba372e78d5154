// SPDX-License-Identifier: GPL-3.0-or-later
// The display shape an encoded stream keeps without an aspect asked: which outputs keep a pixel
// aspect, the sample aspect at another size, the display width of an output that keeps none.
#include "EngineTestSupport.h"
#include "setup/PixelAspect.h"

namespace {

class PixelAspect : public LibraryTest {};

TEST_F(PixelAspect, OutputsThatKeepAPixelAspect) {
  const struct {
    const char* Muxer;
    AVCodecID Codec;
    bool Keeps;
  } cases[] = {
      {"avi", AV_CODEC_ID_MPEG4, true},  {"matroska", AV_CODEC_ID_FLV1, true},
      {"flv", AV_CODEC_ID_FLV1, false},  {"swf", AV_CODEC_ID_FLV1, false},
      {"flv", AV_CODEC_ID_H264, true},   {"asf", AV_CODEC_ID_WMV2, true},
      {"swf", AV_CODEC_ID_MJPEG, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(KeepsPixelAspect(c.Muxer, c.Codec), c.Keeps) << c.Muxer << " " << c.Codec;
}

TEST_F(PixelAspect, TheSampleAspectThatKeepsTheShape) {
  const struct {
    AVRational Source;
    int InWidth, InHeight, OutWidth, OutHeight;
    AVRational Kept;
  } cases[] = {
      {{64, 45}, 720, 576, 720, 576, {64, 45}},  // the same size keeps the same pixels
      {{64, 45}, 720, 576, 320, 240, {4, 3}},    // 16:9 at 320x240
      {{64, 45}, 720, 576, 1024, 576, {1, 1}},   // its display size: square
      {{1, 1}, 640, 360, 640, 480, {4, 3}},
      {{0, 1}, 640, 360, 640, 480, {4, 3}},  // unknown counts as square where the shape changes
      {{0, 1}, 640, 360, 320, 180, {0, 1}},  // and stays unknown where it does not
      {{12, 11}, 352, 288, 176, 144, {12, 11}},
  };
  for (const auto& c : cases) {
    const AVRational kept =
        KeptSampleAspect(c.Source, c.InWidth, c.InHeight, c.OutWidth, c.OutHeight);
    EXPECT_EQ(kept.num, c.Kept.num) << c.OutWidth << "x" << c.OutHeight;
    EXPECT_EQ(kept.den, c.Kept.den) << c.OutWidth << "x" << c.OutHeight;
  }
}

TEST_F(PixelAspect, TheEvenDisplayWidth) {
  EXPECT_EQ(DisplayWidth({64, 45}, 720, 576, 576), 1024);
  EXPECT_EQ(DisplayWidth({16, 15}, 720, 576, 576), 768);
  EXPECT_EQ(DisplayWidth({64, 45}, 720, 576, 240), 426);  // 426.7 to the nearest even width
}

}  // namespace
