// SPDX-License-Identifier: GPL-3.0-or-later
// A row's request fitted to its source: the norm of a disc output and an original frame size
// the encoder takes.
#include <gtest/gtest.h>

#include <string>

#include "AVCodecs.h"
#include "SourceFit.h"

namespace {

// Among the cases, 25, 50, 26 and 48 count as PAL. 24, 30, 15, 12.5 and the rates divided by 1001
// do not.
TEST(SourceFit, TheNormOfARate) {
  const struct {
    double Rate;
    bool Pal;
  } cases[] = {{25, true},
               {50, true},
               {30000.0 / 1001, false},
               {24000.0 / 1001, false},
               {24, false},
               {30, false},
               {60000.0 / 1001, false},
               {15, false},
               {26, true},
               {48, true},
               {12.5, false}};
  for (const auto& c : cases) EXPECT_EQ(IsPalRate(c.Rate), c.Pal) << c.Rate;
}

// With the Auto row, the norm comes from the source rate. A PAL or NTSC row overrides the source,
// and only DVD sets a target norm; SVCD and VCD stay ntAuto. A disc size follows the chosen norm,
// a non-disc size such as 640x480 is kept, an empty size stays empty, and an unknown rate of 0 is
// fitted as NTSC.
TEST(SourceFit, ADiscOutputsRateAndSizeBelongToOneNorm) {
  const char* dvd = "DVD - DVD Mpeg2 Format (*.mpg)";
  const char* svcd = "SVCD (*.mpg)";
  const char* vcd = "VCD (*.mpg)";
  const struct {
    const char* Entry;
    const char* RateRow;
    const char* SizeIn;  // the request's frame size before
    double SourceRate;
    const char* Rate;
    const char* Size;
    TOptionNormType Norm;  // the DVD's target norm
  } cases[] = {
      {dvd, "Auto", "", 25, "25", "", ntPAL},
      {dvd, "Auto", "", 30000.0 / 1001, "29.97", "", ntNTSC},
      {dvd, "Auto", "720x576", 24000.0 / 1001, "29.97", "720x480", ntNTSC},
      {dvd, "PAL", "720x576", 30000.0 / 1001, "25", "720x576", ntPAL},  // the user's choices stay
      {dvd, "NTSC", "720x576", 25, "29.97", "720x576", ntNTSC},
      {svcd, "Auto", "480x576", 30000.0 / 1001, "29.97", "480x480", ntAuto},
      {svcd, "Auto", "480x480", 25, "25", "480x576", ntAuto},
      {svcd, "Auto", "640x480", 25, "25", "640x480", ntAuto},  // not a disc size: kept
      {vcd, "Auto", "352x288", 30000.0 / 1001, "29.97", "352x240", ntAuto},
      {vcd, "Auto", "352x288", 50, "25", "352x288", ntAuto},
      {vcd, "Auto", "352x288", 0, "29.97", "352x240", ntAuto},  // the rate is not known
      {vcd, "PAL", "352x240", 30000.0 / 1001, "25", "352x240", ntAuto},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Entry) + " " + c.RateRow + " " + std::to_string(c.SourceRate));
    TPresetSelections selections = DefaultSelectionsOf(*FindAVCodec(c.Entry));
    selections.VideoFramerate = c.RateRow;
    TOutputOptions options;
    options.FrameRate = "29.97";
    options.FrameSize = c.SizeIn;
    // The source facts are its width, height and frame rate.
    FitDiscNorm(options, selections, {640, 360, c.SourceRate});
    EXPECT_EQ(options.FrameRate, c.Rate);
    EXPECT_EQ(options.FrameSize, c.Size);
    EXPECT_EQ(options.NormType, c.Norm);
  }
  // Any other entry stays as it is.
  TOutputOptions options;
  options.FrameRate = "29.97";
  options.FrameSize = "352x288";
  FitDiscNorm(options, DefaultSelectionsOf(*FindAVCodec("MPEG-1 Movie (*.mpg)")), {640, 360, 25});
  EXPECT_EQ(options.FrameRate, "29.97");
  EXPECT_EQ(options.FrameSize, "352x288");
}

// With the original size row, libx264 and wmv2 round 321x241 down to 320x240 and h263 rounds
// 178x146 to 176x144. mpeg4 keeps any size, and an already even size stays as it is. An explicit
// size row or a -1x-1 size is left untouched.
TEST(SourceFit, AnOriginalSizeTheEncoderTakes) {
  const struct {
    const char* VideoSize;  // the selected row
    const char* Codec;
    const char* SizeIn;
    const char* Size;
  } cases[] = {
      {"Original Video Size", "libx264", "321x241", "320x240"},
      {"Original Video Size", "wmv2", "321x241", "320x240"},
      {"Original Video Size", "h263", "178x146", "176x144"},
      {"Original Video Size", "mpeg4", "321x241", "321x241"},  // takes any size
      {"Original Video Size", "libx264", "640x360", "640x360"},
      {"352 x 288 (CIF)", "libx264", "352x288", "352x288"},
      {"Original Video Size", "libx264", "-1x-1", "-1x-1"},  // no video: left to the request
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Codec) + " " + c.SizeIn);
    TPresetSelections selections;
    selections.VideoSize = c.VideoSize;
    TOutputOptions options;
    options.VideoCodec = c.Codec;
    options.FrameSize = c.SizeIn;
    FitOriginalSize(options, selections);
    EXPECT_EQ(options.FrameSize, c.Size);
  }
}

}  // namespace
