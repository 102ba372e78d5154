// SPDX-License-Identifier: GPL-3.0-or-later
// "nativehue": each chroma pair (U, V) is turned and scaled around 128 with 16.16 fixed-point
// factors computed once per picture.
#include "filters/vf_hue.h"

#include <cmath>
#include <numbers>

#include "filters/ValuePairFilter.h"

namespace {

// 128 * 65536 brings the result back around 128, 32768 rounds.
constexpr int Offset = 128 * 65536 + 32768;

// The fixed-point results are kept within one byte.
std::uint8_t Clamped(int AValue) {
  return static_cast<std::uint8_t>(AValue < 0 ? 0 : AValue > 255 ? 255 : AValue);
}

class THueFilter : public TValuePairFilter {
 public:
  THueFilter() : TValuePairFilter("hue", "saturation") {}

  // The chroma plane size depends on the format's subsampling, which is known only from the input
  // geometry.
  int Configure(const TVideoGeometry& AInput, TVideoGeometry& AOutput) override {
    const AVPixFmtDescriptor* desc = FF.av_pix_fmt_desc_get(AInput.Format);
    if (!desc) return AVERROR(EINVAL);
    FShiftX = desc->log2_chroma_w;
    FShiftY = desc->log2_chroma_h;
    return TValuePairFilter::Configure(AInput, AOutput);
  }

 protected:
  void Process(AVFrame& AFrame, int AHue, int ASaturation) override {
    // The hue maps to an angle of hue * pi / 100 radians, and saturation scales the vector by
    // (saturation + 100) / 100. For example, hue 50 and saturation 0 give s = 65536 and c = 0, so
    // (U, V) becomes (128 - v, 128 + u), a quarter turn; saturation -100 gives s = c = 0, and
    // every pair becomes 128, 128.
    const long double angle = AHue * std::numbers::pi_v<long double> / 100;
    const int s =
        static_cast<int>(std::floor(std::sin(angle) * 65536 * (ASaturation + 100) / 100 + 0.5L));
    const int c =
        static_cast<int>(std::floor(std::cos(angle) * 65536 * (ASaturation + 100) / 100 + 0.5L));
    // These are the chroma plane sizes, rounded down by the subsampling shift.
    const int rows = AFrame.height >> FShiftY;
    const int cols = AFrame.width >> FShiftX;
    for (int y = 0; y < rows; ++y) {
      std::uint8_t* us = AFrame.data[1] + static_cast<std::ptrdiff_t>(y) * AFrame.linesize[1];
      std::uint8_t* vs = AFrame.data[2] + static_cast<std::ptrdiff_t>(y) * AFrame.linesize[2];
      for (int x = 0; x < cols; ++x) {
        const int u = us[x] - 128;
        const int v = vs[x] - 128;
        // The shift rounds toward minus infinity.
        us[x] = Clamped((c * u - s * v + Offset) >> 16);
        vs[x] = Clamped((s * u + c * v + Offset) >> 16);
      }
    }
  }

 private:
  int FShiftX = 0;
  int FShiftY = 0;
};

}  // namespace

TNativeFilterInfo HueFilterInfo() {
  return ValuePairFilterInfo<THueFilter>();
}

void AddHueFilter() {
  AddFilterOnce("nativehue", HueFilterInfo());
}
