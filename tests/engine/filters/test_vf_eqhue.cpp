// SPDX-License-Identifier: GPL-3.0-or-later
// "nativeeq" and "nativehue" through the native filter interface: the argument text, clamping and
// its log lines, the integer arithmetic on worked samples, host variables named by address, and
// registration.
#include <atomic>

#include "EngineTestSupport.h"
#include "PictureSupport.h"
#include "filters/FilterVariables.h"
#include "filters/vf_eq.h"
#include "filters/vf_hue.h"

namespace {

// A yuv420p picture of 16x2 whose first luma row and both chroma planes begin with AValues (up to
// 8; the other luma row is 50).
TFramePtr Samples(const std::vector<int>& AValues) {
  return Picture(AV_PIX_FMT_YUV420P, 16, 2, [&](int APlane, int ARow, int ACol) {
    return APlane > 0 || ARow == 0 ? AValues[ACol % AValues.size()] : 50;
  });
}

std::vector<int> Row(const AVFrame& AFrame, int APlane, int ACount) {
  std::vector<int> row;
  for (int col = 0; col < ACount; ++col) row.push_back(Sample(AFrame, APlane, 0, col));
  return row;
}

class EqHue : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    AddEqFilter();
    AddHueFilter();
  }
  std::unique_ptr<TNativeVideoFilter> Create(const char* AName, const std::string& AArgs,
                                             AVPixelFormat AFormat = AV_PIX_FMT_YUV420P) {
    std::unique_ptr<TNativeVideoFilter> filter = FindNativeFilter(AName)->Create(AArgs);
    if (filter) {
      TVideoGeometry in, out;
      in.Width = 16;
      in.Height = 2;
      in.Format = AFormat;
      EXPECT_EQ(filter->Configure(in, out), 0);
      EXPECT_EQ(out.Width, 16);
      EXPECT_EQ(out.Format, AFormat);
    }
    return filter;
  }
};

TEST_F(EqHue, WorkedSamples) {
  struct TCase {
    const char* Filter;
    const char* Args;
    std::vector<int> In;
    std::vector<int> Luma;    // the first luma row after filtering
    std::vector<int> Chroma;  // both chroma planes' first row after filtering
  } cases[] = {
      {"nativeeq", "", {0, 128, 200, 255}, {0, 128, 200, 255}, {0, 128, 200, 255}},
      {"nativeeq", "0:0", {0, 128, 200, 255}, {0, 128, 200, 255}, {0, 128, 200, 255}},
      {"nativeeq", " 0 : 0 :0: 0 ", {0, 128, 200, 255}, {0, 128, 200, 255}, {0, 128, 200, 255}},
      // c = 98304, o = 255 - 128 - 192 = -65.
      {"nativeeq", "0:50", {0, 128, 200, 255}, {0, 127, 235, 255}, {0, 128, 200, 255}},
      // c = 65536, o = 127 - 128 - 128 = -129.
      {"nativeeq", "-50", {0, 128, 200, 255}, {0, 0, 71, 126}, {0, 128, 200, 255}},
      // Clamped to 100 and -100: c = 0, o = 383.
      {"nativeeq", "150:-120", {0, 128, 200}, {255, 255, 255}, {0, 128, 200}},
      {"nativehue", "0:0", {0, 100, 200, 255}, {0, 100, 200, 255}, {0, 100, 200, 255}},
      // Half a turn: X becomes 256 - X.
      {"nativehue", "100:0", {0, 1, 100, 200, 255}, {0, 1, 100, 200, 255}, {255, 255, 156, 56, 1}},
      {"nativehue", "-100", {0, 1, 100, 200, 255}, {0, 1, 100, 200, 255}, {255, 255, 156, 56, 1}},
      {"nativehue", "0:-100", {0, 100, 200, 255}, {0, 100, 200, 255}, {128, 128, 128, 128}},
      // Chroma doubled around 128, clamped to 0..255.
      {"nativehue", "0:100", {0, 100, 128, 200}, {0, 100, 128, 200}, {0, 72, 128, 255}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Filter) + "=" + c.Args);
    std::unique_ptr<TNativeVideoFilter> filter = Create(c.Filter, c.Args);
    ASSERT_NE(filter, nullptr);
    const TFramePtr out = FilterPicture(*filter, Samples(c.In));
    const int n = static_cast<int>(c.In.size());
    EXPECT_EQ(Row(*out, 0, n), c.Luma);
    EXPECT_EQ(Row(*out, 1, n), c.Chroma);
    EXPECT_EQ(Row(*out, 2, n), c.Chroma);
  }
}

TEST_F(EqHue, HueTurnsEveryChromaSampleOfTheFormat) {
  // 4:4:4 chroma has as many samples as luma: a wrong subsampling would leave some unturned.
  for (AVPixelFormat format : {AV_PIX_FMT_YUV444P, AV_PIX_FMT_YUV410P, AV_PIX_FMT_YUVJ422P}) {
    SCOPED_TRACE(format);
    std::unique_ptr<TNativeVideoFilter> filter = Create("nativehue", "0:-100", format);
    TFramePtr in = Picture(format, 8, 8, [](int, int, int ACol) { return 10 + ACol; });
    const TFramePtr out = FilterPicture(*filter, std::move(in));
    for (int p = 1; p <= 2; ++p)
      for (int row = 0; row < PlaneHeight(*out, p); ++row)
        for (int col = 0; col < PlaneWidth(*out, p); ++col)
          EXPECT_EQ(Sample(*out, p, row, col), 128) << p << " " << row << " " << col;
    EXPECT_EQ(Sample(*out, 0, 7, 7), 17);
  }
}

TEST_F(EqHue, OutOfRangeValuesAreClampedAndReported) {
  ASSERT_NE(Create("nativeeq", "150:-120"), nullptr);
  EXPECT_EQ(Lines(llError),
            (std::vector<std::string>{"Invalid brightness value 150, force to 100",
                                      "Invalid contrast value -120, force to -100"}));
  EXPECT_EQ(Lines(llDebug), std::vector<std::string>{"brightness:100, contrast:-100"});
  ASSERT_NE(Create("nativehue", "-101:101"), nullptr);
  EXPECT_TRUE(WasLogged(llError, "Invalid hue value -101, force to -100"));
  EXPECT_TRUE(WasLogged(llError, "Invalid saturation value 101, force to 100"));
  EXPECT_TRUE(WasLogged(llDebug, "hue:-100, saturation:100"));
}

TEST_F(EqHue, ArgumentsThatDoNotConvertFailInitialisation) {
  struct TCase {
    const char* Filter;
    const char* Args;
    const char* Message;
  } cases[] = {
      {"nativeeq", "0:a", "failed to parsing parameters: 'a' is not a valid integer value"},
      // The remainder after the third ":" is one field.
      {"nativeeq", "0:0:0:0:0", "failed to parsing parameters: '0:0' is not a valid integer value"},
      {"nativehue", "x", "failed to parsing parameters: 'x' is not a valid integer value"},
      // An address that names no registered variable is never read.
      {"nativeeq", "0:0:12345",
       "failed to parsing parameters: '12345' is not the address of a registered filter variable"},
      {"nativehue", "0:0:0:0x7ffe0010",
       "failed to parsing parameters: '0x7ffe0010' is not the address of a registered filter "
       "variable"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args);
    EXPECT_EQ(FindNativeFilter(c.Filter)->Create(c.Args), nullptr);
    EXPECT_TRUE(WasLogged(llError, c.Message));
  }
}

TEST_F(EqHue, RegisteredHostVariablesChangeTheEffectBetweenPictures) {
  std::atomic<std::int32_t> brightness{0}, contrast{50};
  RegisterFilterVariable(&brightness);
  RegisterFilterVariable(&contrast);
  const std::string args =
      Format("7:-7:%llu:0x%llx", reinterpret_cast<unsigned long long>(&brightness),
             reinterpret_cast<unsigned long long>(&contrast));
  std::unique_ptr<TNativeVideoFilter> filter = Create("nativeeq", args);
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(Row(*FilterPicture(*filter, Samples({0, 128, 200})), 0, 3),
            (std::vector<int>{0, 127, 235}));
  // Both 0: the picture passes unchanged, and the change is reported once.
  contrast = 0;
  EXPECT_EQ(Row(*FilterPicture(*filter, Samples({0, 128, 200})), 0, 3),
            (std::vector<int>{0, 128, 200}));
  FilterPicture(*filter, Samples({0}));
  EXPECT_EQ(Lines(llDebug),
            (std::vector<std::string>{"brightness:0, contrast:50", "brightness:0, contrast:0"}));
  // Out of range: the variable itself is clamped (brightness 100 makes every sample 255).
  brightness = 300;
  EXPECT_EQ(Row(*FilterPicture(*filter, Samples({0, 128})), 0, 2), (std::vector<int>{255, 255}));
  EXPECT_EQ(brightness.load(), 100);
  EXPECT_TRUE(WasLogged(llError, "Invalid brightness value 300, force to 100"));
  // Once unregistered, the variable is left alone and its last value stays.
  UnregisterFilterVariable(&brightness);
  UnregisterFilterVariable(&contrast);
  brightness = 0;
  EXPECT_EQ(Row(*FilterPicture(*filter, Samples({0, 128})), 0, 2), (std::vector<int>{255, 255}));
  EXPECT_EQ(FindNativeFilter("nativeeq")->Create(args), nullptr);
}

TEST_F(EqHue, AddingAgainChangesNothing) {
  const TNativeFilterInfo* eq = FindNativeFilter("nativeeq");
  const TNativeFilterInfo* hue = FindNativeFilter("nativehue");
  ASSERT_NE(eq, nullptr);
  ASSERT_NE(hue, nullptr);
  AddEqFilter();
  AddHueFilter();
  EXPECT_EQ(FindNativeFilter("nativeeq"), eq);
  EXPECT_EQ(FindNativeFilter("nativehue"), hue);
  EXPECT_FALSE(AddFilterOnce("nativeeq", {}));
  EXPECT_EQ(eq->Formats.size(), 10u);
  EXPECT_EQ(eq->Formats, hue->Formats);
}

}  // namespace
