// SPDX-License-Identifier: GPL-3.0-or-later
// The "rotate" filter through the native filter interface: output geometry, pixel mapping with
// its fill, chroma sampling, aspect inversion, bad angles, and its place in a filter chain.
#include <optional>
#include <utility>

#include "EngineTestSupport.h"
#include "Exceptions.h"
#include "PictureSupport.h"
#include "filters/FFmpegFilterPipeline.h"

namespace {

constexpr int Fill[3] = {16, 128, 128};

// Distinct samples: luma 1..48 on 8x6, chroma 100.. per plane.
int Source(int APlane, int ARow, int ACol) {
  return APlane == 0 ? ARow * 8 + ACol + 1 : 100 + APlane * 20 + ARow * 4 + ACol;
}

class Rotate : public LibraryTest {
 protected:
  std::unique_ptr<TNativeVideoFilter> Create(const std::string& AArgs) {
    const TNativeFilterInfo* info = FindNativeFilter("rotate");
    EXPECT_NE(info, nullptr);
    return info ? info->Create(AArgs) : nullptr;
  }
  TVideoGeometry Configured(TNativeVideoFilter& AFilter, const TVideoGeometry& AInput) {
    TVideoGeometry out;
    EXPECT_EQ(AFilter.Configure(AInput, out), 0);
    return out;
  }
  // Rotates an 8x6 yuv420p picture of Source samples.
  TFramePtr Rotated(const std::string& AArgs, AVRational AAspect = {1, 1}) {
    TFramePtr in = Picture(AV_PIX_FMT_YUV420P, 8, 6, Source);
    in->sample_aspect_ratio = AAspect;
    in->pts = 1234;
    std::unique_ptr<TNativeVideoFilter> filter = Create(AArgs);
    const TVideoGeometry out = Configured(*filter, GeometryOf(*in));
    TFramePtr result = FilterPicture(*filter, std::move(in));
    EXPECT_EQ(result->width, out.Width);
    EXPECT_EQ(result->height, out.Height);
    return result;
  }
};

TEST_F(Rotate, OutputSizeIsTheRotatedBoundingBox) {
  struct TCase {
    const char* Args;
    int Width, Height, OutWidth, OutHeight;
  } cases[] = {
      {"", 640, 480, 791, 791},    {"45", 640, 480, 791, 791}, {"90", 640, 480, 480, 640},
      {"180", 640, 480, 640, 480}, {"0", 640, 480, 640, 480},  {"-90", 640, 480, 480, 640},
      {"30", 640, 480, 794, 735},  {"45", 8, 6, 9, 9},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args);
    TVideoGeometry in;
    in.Width = c.Width;
    in.Height = c.Height;
    in.Format = AV_PIX_FMT_YUV420P;
    const TVideoGeometry out = Configured(*Create(c.Args), in);
    EXPECT_EQ(out.Width, c.OutWidth);
    EXPECT_EQ(out.Height, c.OutHeight);
    EXPECT_EQ(out.Format, AV_PIX_FMT_YUV420P);
  }
}

// Where a sample of the output comes from, in the same plane; none for the fill.
using TSourceOf = std::optional<std::pair<int, int>> (*)(int APlane, int ARow, int ACol);

TEST_F(Rotate, RightAnglesMapEverySampleOrFillIt) {
  // Rounding puts the edge that would come from one past the source's last row or column into
  // the fill: at 90 degrees the output's left column, at 180 the top row and the left column.
  struct TCase {
    const char* Args;
    TSourceOf SourceOf;
  } cases[] = {
      {"0", [](int, int i, int j) { return std::optional(std::pair(i, j)); }},
      {"90",
       [](int p, int i, int j) {
         const int h = p == 0 ? 6 : 3;
         return j == 0 ? std::nullopt : std::optional(std::pair(h - j, i));
       }},
      {"180",
       [](int p, int i, int j) {
         const int h = p == 0 ? 6 : 3, w = p == 0 ? 8 : 4;
         return i == 0 || j == 0 ? std::nullopt : std::optional(std::pair(h - i, w - j));
       }},
      {"-90",
       [](int p, int i, int j) {
         const int w = p == 0 ? 8 : 4;
         return i == 0 ? std::nullopt : std::optional(std::pair(j, w - i));
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args);
    const TFramePtr out = Rotated(c.Args);
    for (int p = 0; p < 3; ++p)
      for (int i = 0; i < PlaneHeight(*out, p); ++i)
        for (int j = 0; j < PlaneWidth(*out, p); ++j) {
          const auto from = c.SourceOf(p, i, j);
          ASSERT_EQ(Sample(*out, p, i, j), from ? Source(p, from->first, from->second) : Fill[p])
              << "plane " << p << " row " << i << " column " << j;
        }
  }
}

TEST_F(Rotate, FortyFiveDegreesFillsTheCornersAndTruncatesChromaPositions) {
  const TFramePtr out = Rotated("");
  ASSERT_EQ(out->width, 9);
  // Clockwise: the source's top-left corner lands in the middle of the top row.
  EXPECT_EQ(Sample(*out, 0, 0, 4), Source(0, 0, 0));
  for (auto [i, j] : {std::pair(0, 0), std::pair(0, 8), std::pair(8, 0), std::pair(8, 8)})
    EXPECT_EQ(Sample(*out, 0, i, j), Fill[0]);
  for (int p = 1; p <= 2; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(Sample(*out, p, 0, 0), Fill[p]);
    // Its position's row is -0.74: truncated to 0 it is inside the source, unlike luma's floor.
    EXPECT_EQ(Sample(*out, p, 0, 3), Source(p, 0, 0));
    // The odd size leaves a chroma row and column beyond the rotated area.
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(Sample(*out, p, 4, k), Fill[p]);
      EXPECT_EQ(Sample(*out, p, k, 4), Fill[p]);
    }
  }
}

TEST_F(Rotate, AspectIsInvertedUnlessUnknownAndTimingKept) {
  struct TCase {
    AVRational In, Out;
  } cases[] = {{{0, 1}, {0, 1}}, {{1, 1}, {1, 1}}, {{4, 3}, {3, 4}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.In.num);
    TVideoGeometry in;
    in.Width = 8;
    in.Height = 6;
    in.Format = AV_PIX_FMT_YUV420P;
    in.SampleAspect = c.In;
    const TVideoGeometry geometry = Configured(*Create("90"), in);
    EXPECT_EQ(av_cmp_q(geometry.SampleAspect, c.Out), 0);
    const TFramePtr out = Rotated("90", c.In);
    EXPECT_EQ(out->sample_aspect_ratio.num, c.Out.num);
    EXPECT_EQ(out->sample_aspect_ratio.den, c.Out.den);
    EXPECT_EQ(out->pts, 1234);
  }
}

TEST_F(Rotate, AnAngleThatIsNoIntegerFailsWithTheConversionMessage) {
  for (const char* args : {"abc", "4.5", "90deg"}) {
    SCOPED_TRACE(args);
    try {
      Create(args);
      ADD_FAILURE() << "no exception";
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("'") + args + "' is not a valid integer value");
    }
  }
}

// Nothing in this test program adds a filter: every filter chain knows the engine's own three.
TEST_F(Rotate, TheEnginesOwnFiltersAreKnownFromTheStart) {
  for (const char* name : {"rotate", "nativeeq", "nativehue"})
    EXPECT_NE(FindNativeFilter(name), nullptr) << name;
}

TEST_F(Rotate, TakesTenPlanarYuvFormatsAndShadowsTheLibrarysRotate) {
  const std::vector<AVPixelFormat> formats{
      AV_PIX_FMT_YUV444P, AV_PIX_FMT_YUV422P,  AV_PIX_FMT_YUV420P,  AV_PIX_FMT_YUV411P,
      AV_PIX_FMT_YUV410P, AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUVJ420P,
      AV_PIX_FMT_YUV440P, AV_PIX_FMT_YUVJ440P};
  ASSERT_NE(FindNativeFilter("rotate"), nullptr);
  EXPECT_EQ(FindNativeFilter("rotate")->Formats, formats);
  // libavfilter's rotate would keep the size; an rgb24 source is converted for the stage.
  TVideoGeometry source;
  source.Width = 64;
  source.Height = 48;
  source.Format = AV_PIX_FMT_RGB24;
  source.SampleAspect = {1, 1};
  TVideoFilterPipeline p;
  ASSERT_EQ(p.Build(nullptr, "hflip,rotate=90", source, 64, 48, AV_PIX_FMT_YUV420P, SWS_BICUBIC),
            0);
  EXPECT_EQ(p.SegmentCount(), 2);
  EXPECT_EQ(p.Output().Width, 48);
  EXPECT_EQ(p.Output().Height, 64);
}

}  // namespace
