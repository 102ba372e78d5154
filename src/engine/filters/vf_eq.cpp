// SPDX-License-Identifier: GPL-3.0-or-later
// "nativeeq": each luma sample p becomes p * c / 65536 + o in integer arithmetic, clamped to
// 0..255.
#include "filters/vf_eq.h"

#include "filters/ValuePairFilter.h"

namespace {

class TEqFilter : public TValuePairFilter {
 public:
  TEqFilter() : TValuePairFilter("brightness", "contrast") {}

 protected:
  void Process(AVFrame& AFrame, int ABrightness, int AContrast) override {
    // Both factors come from the two values. For example, brightness 100 and contrast 0 give c =
    // 65536 and o = 511 - 128 - 128 = 255, so every sample clamps to 255, while brightness -100
    // gives o = -256 and every sample 0.
    const int c = ((AContrast + 100) * 65536) / 100;
    const int o = ((ABrightness + 100) * 511) / 200 - 128 - c / 512;
    for (int y = 0; y < AFrame.height; ++y) {
      std::uint8_t* row = AFrame.data[0] + static_cast<std::ptrdiff_t>(y) * AFrame.linesize[0];
      for (int x = 0; x < AFrame.width; ++x) {
        const int q = (row[x] * c) / 65536 + o;
        row[x] = static_cast<std::uint8_t>(q < 0 ? 0 : q > 255 ? 255 : q);
      }
    }
  }
};

}  // namespace

TNativeFilterInfo EqFilterInfo() {
  return ValuePairFilterInfo<TEqFilter>();
}

void AddEqFilter() {
  AddFilterOnce("nativeeq", EqFilterInfo());
}
