// SPDX-License-Identifier: GPL-3.0-or-later
// The display shape of an encoded video stream when no aspect is asked.
#include "setup/PixelAspect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "FFLoad.h"

namespace {

// Muxers that store no pixel aspect of their own.
constexpr const char* cMuxersWithoutAspect[] = {"flv", "swf", "avm2"};
// Codecs whose streams carry their own pixel aspect.
constexpr AVCodecID cCodecsWithAspect[] = {AV_CODEC_ID_H264, AV_CODEC_ID_HEVC, AV_CODEC_ID_MPEG4,
                                           AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_MPEG2VIDEO};

}  // namespace

// AMuxer is matched by exact name with strcmp, so it must not be null. The result is false only
// when the muxer is one of the three listed and the codec is not in the codec list. For example,
// "flv" with H.264 gives true, and "flv" with any unlisted codec gives false.
bool KeepsPixelAspect(const char* AMuxer, AVCodecID ACodec) {
  const bool muxerKeeps =
      std::none_of(std::begin(cMuxersWithoutAspect), std::end(cMuxersWithoutAspect),
                   [&](const char* AName) { return !std::strcmp(AMuxer, AName); });
  return muxerKeeps || std::find(std::begin(cCodecsWithAspect), std::end(cCodecsWithAspect),
                                 ACodec) != std::end(cCodecsWithAspect);
}

// A stream value with a nonzero numerator wins even when its denominator is not positive, and the
// decoder is then not consulted. The final check turns a value such as 1/0 or -4/3 into 0/1. A
// missing decoder context counts as unknown.
AVRational SourceSampleAspect(const TAVInputStream& AIst) {
  const AVRational stream = AIst.st->sample_aspect_ratio;
  const AVRational decoder = AIst.dec_ctx ? AIst.dec_ctx->sample_aspect_ratio : AVRational{0, 1};
  const AVRational known = stream.num ? stream : decoder;
  return known.num > 0 && known.den > 0 ? known : AVRational{0, 1};
}

AVRational KeptSampleAspect(AVRational ASource, int AInWidth, int AInHeight, int AOutWidth,
                            int AOutHeight) {
  if (AInWidth <= 0 || AInHeight <= 0 || AOutWidth <= 0 || AOutHeight <= 0) return {0, 1};
  if (ASource.num <= 0 || ASource.den <= 0) {
    // Tests whether the two sizes have the same shape by cross-multiplying in 64 bits. For
    // example, 1920x1080 to 1280x720 gives 1920*720 == 1080*1280 == 1382400, so an unknown aspect
    // stays unknown.
    if (static_cast<std::int64_t>(AInWidth) * AOutHeight ==
        static_cast<std::int64_t>(AInHeight) * AOutWidth)
      return {0, 1};
    ASource = {1, 1};
  }
  AVRational kept{0, 1};
  // The kept aspect is source * (inW*outH) / (inH*outW), reduced to terms of at most 255. For
  // example, a square 1920x1080 source in a 720x576 output gives 1105920/777600, which reduces to
  // 64/45.
  FF.av_reduce(&kept.num, &kept.den, static_cast<std::int64_t>(ASource.num) * AInWidth * AOutHeight,
               static_cast<std::int64_t>(ASource.den) * AInHeight * AOutWidth, 255);
  return kept;
}

int DisplayWidth(AVRational ASource, int AInWidth, int AInHeight, int AHeight) {
  const double width =
      static_cast<double>(AInWidth) * ASource.num / ASource.den * AHeight / AInHeight;
  // The width is rounded to the nearest even number, and never goes below 2. For example, 720x576
  // at 64/45 shown on 576 lines gives 720*64/45 = 1024. ASource.den and AInHeight must be nonzero.
  return std::max(2, static_cast<int>(std::lround(width / 2)) * 2);
}
