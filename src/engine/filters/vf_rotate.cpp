// SPDX-License-Identifier: GPL-3.0-or-later
// The "rotate" filter: geometry from the angle's sine and cosine (kept as single floats), and
// nearest-neighbour sampling per output pixel in extended precision.
#include "filters/vf_rotate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "options/FFmpegValues.h"

namespace {

// This angle is used when "rotate" has no argument.
constexpr int DefaultAngle = 45;
// Black in limited-range YUV, per plane.
constexpr std::uint8_t Fill[3] = {16, 128, 128};

// Each extent of the bounding box counts only when it is positive, whatever the sign of the angle.
long double Positive(long double AValue) {
  return std::max(0.0L, AValue);
}

class TRotateFilter : public TNativeVideoFilter {
 public:
  explicit TRotateFilter(int AAngle) : FAngle(AAngle) {}

  // The output size is the bounding box of the rotated picture. For example, 90 degrees on 640x480
  // gives sine 1 and a cosine near 0, so FOffsetX = 480, FOffsetY is about 0, and the output is
  // 480x640. The sine and cosine are rounded to float here and used in that form when sampling.
  int Configure(const TVideoGeometry& AInput, TVideoGeometry& AOutput) override {
    const AVPixFmtDescriptor* desc = FF.av_pix_fmt_desc_get(AInput.Format);
    if (!desc) return AVERROR(EINVAL);
    FShiftX = desc->log2_chroma_w;
    FShiftY = desc->log2_chroma_h;
    const long double radians = FAngle * std::numbers::pi_v<long double> / 180;
    FSinA = static_cast<float>(std::sin(radians));
    FCosA = static_cast<float>(std::cos(radians));
    const long double w = AInput.Width;
    const long double h = AInput.Height;
    FOffsetX = static_cast<float>(Positive(h * FSinA) + Positive(-w * FCosA));
    FOffsetY = static_cast<float>(Positive(-h * FCosA) + Positive(-w * FSinA));
    FOutWidth = static_cast<int>(std::floor(FOffsetX + Positive(w * FCosA) + Positive(-h * FSinA)));
    FOutHeight = static_cast<int>(std::floor(FOffsetY + Positive(h * FCosA) + Positive(w * FSinA)));
    AOutput = AInput;
    AOutput.Width = FOutWidth;
    AOutput.Height = FOutHeight;
    // A pixel aspect is turned along with the picture, so for example 4/3 becomes 3/4.
    AOutput.SampleAspect = Inverted(AInput.SampleAspect);
    return 0;
  }

  int Filter(TFramePtr AFrame, std::vector<TFramePtr>& AOutput) override {
    TFramePtr out(FF.av_frame_alloc());
    if (!out) return AVERROR(ENOMEM);
    out->format = AFrame->format;
    out->width = FOutWidth;
    out->height = FOutHeight;
    // The output needs its own buffers, because its size differs from the input's.
    if (int ret = FF.av_frame_get_buffer(out.get(), 0); ret < 0) return ret;
    if (int ret = FF.av_frame_copy_props(out.get(), AFrame.get()); ret < 0) return ret;
    out->sample_aspect_ratio = Inverted(AFrame->sample_aspect_ratio);
    RotateLuma(*AFrame, *out);
    for (int plane = 1; plane <= 2; ++plane) RotateChroma(*AFrame, *out, plane);
    AOutput.push_back(std::move(out));
    return 0;
  }

 private:
  // A pixel aspect of 0 (unknown) stays as it is.
  static AVRational Inverted(AVRational AAspect) {
    return AAspect.num != 0 ? AVRational{AAspect.den, AAspect.num} : AAspect;
  }

  // Where output position (i, j) comes from, before rounding.
  long double SourceX(long double i, long double j) const {
    // The output position is moved back by the offsets and turned back, and the 0.5 picks the
    // nearest pixel. For example, at angle 0 the source is (j + 0.5, i + 0.5), so the floor gives
    // (j, i).
    return (i - FOffsetY) * FSinA + (j - FOffsetX) * FCosA + 0.5L;
  }
  long double SourceY(long double i, long double j) const {
    return (i - FOffsetY) * FCosA - (j - FOffsetX) * FSinA + 0.5L;
  }
  static bool Inside(const AVFrame& AIn, int x, int y) {
    return x >= 0 && x < AIn.width && y >= 0 && y < AIn.height;
  }

  // Luma rounds down.
  void RotateLuma(const AVFrame& AIn, AVFrame& AOut) const {
    // Output pixels whose source falls outside the input are painted black.
    for (int i = 0; i < FOutHeight; ++i) {
      std::uint8_t* row = AOut.data[0] + static_cast<std::ptrdiff_t>(i) * AOut.linesize[0];
      for (int j = 0; j < FOutWidth; ++j) {
        const int x = static_cast<int>(std::floor(SourceX(i, j)));
        const int y = static_cast<int>(std::floor(SourceY(i, j)));
        row[j] = Inside(AIn, x, y)
                     ? AIn.data[0][static_cast<std::ptrdiff_t>(y) * AIn.linesize[0] + x]
                     : Fill[0];
      }
    }
  }

  // Chroma samples at full-resolution positions, truncated toward zero. The rounding half step
  // can name the sample one past the last of a plane subsampled by 4; the last one is taken. The
  // samples a subsampled odd size leaves beyond the rotated area are filled.
  void RotateChroma(const AVFrame& AIn, AVFrame& AOut, int APlane) const {
    // rows and cols count the chroma samples that fully cover output pixels. planeRows and
    // planeCols count all of them. For example, an output height of 481 at 4:2:0 gives 240 and 241
    // rows, and the last row is filled.
    const int rows = FOutHeight >> FShiftY;
    const int cols = FOutWidth >> FShiftX;
    const int planeRows = AV_CEIL_RSHIFT(FOutHeight, FShiftY);
    const int planeCols = AV_CEIL_RSHIFT(FOutWidth, FShiftX);
    const int lastInRow = AV_CEIL_RSHIFT(AIn.height, FShiftY) - 1;
    const int lastInCol = AV_CEIL_RSHIFT(AIn.width, FShiftX) - 1;
    // Only a shift of 2 gives a half step of 1; shifts of 0 and 1 give none.
    const int halfX = FShiftX / 2;
    const int halfY = FShiftY / 2;
    for (int i = 0; i < planeRows; ++i) {
      std::uint8_t* row =
          AOut.data[APlane] + static_cast<std::ptrdiff_t>(i) * AOut.linesize[APlane];
      if (i >= rows) {
        std::fill_n(row, planeCols, Fill[APlane]);
        continue;
      }
      // The chroma sample is placed at its full-resolution position and sent through the luma
      // mapping.
      const int i2 = (i + halfY) << FShiftY;
      for (int j = 0; j < cols; ++j) {
        const int j2 = (j + halfX) << FShiftX;
        const int x = static_cast<int>(SourceX(i2, j2));
        const int y = static_cast<int>(SourceY(i2, j2));
        if (!Inside(AIn, x, y)) {
          row[j] = Fill[APlane];
          continue;
        }
        // The full-resolution source position is brought down to chroma resolution and kept at the
        // plane's last row and column.
        const int inRow = std::min((y + halfY) >> FShiftY, lastInRow);
        const int inCol = std::min((x + halfX) >> FShiftX, lastInCol);
        row[j] =
            AIn.data[APlane][static_cast<std::ptrdiff_t>(inRow) * AIn.linesize[APlane] + inCol];
      }
      std::fill(row + cols, row + planeCols, Fill[APlane]);
    }
  }

  int FAngle;
  int FShiftX = 0;
  int FShiftY = 0;
  float FOffsetX = 0;
  float FOffsetY = 0;
  float FSinA = 0;
  float FCosA = 1;
  int FOutHeight = 0;
  int FOutWidth = 0;
};

}  // namespace

TNativeFilterInfo RotateFilterInfo() {
  return {{AV_PIX_FMT_YUV444P, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV411P,
           AV_PIX_FMT_YUV410P, AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUVJ420P,
           AV_PIX_FMT_YUV440P, AV_PIX_FMT_YUVJ440P},
          [](const std::string& AArgs) -> std::unique_ptr<TNativeVideoFilter> {
            // An empty argument gives 45 degrees; any other text is read as whole degrees.
            return std::make_unique<TRotateFilter>(AArgs.empty() ? DefaultAngle : StrToInt(AArgs));
          }};
}
