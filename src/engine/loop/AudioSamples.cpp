// SPDX-License-Identifier: GPL-3.0-or-later
// Operations on decoded audio samples: interleaving planar data, moving along and prefixing
// silence to planes of samples, and the volume per format.
#include "loop/AudioSamples.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Each sample is copied out and back with memcpy, so AData needs no alignment for T.
template <typename T>
void ScaleEach(std::uint8_t* AData, int ASize, auto AScale) {
  // Only whole samples are scaled, and a shorter tail is left as it is: ASize 5 with 16-bit
  // samples scales offsets 0 and 2 and leaves byte 4.
  for (int offset = 0; offset + static_cast<int>(sizeof(T)) <= ASize; offset += sizeof(T)) {
    T sample;
    std::memcpy(&sample, AData + offset, sizeof(T));
    sample = AScale(sample);
    std::memcpy(AData + offset, &sample, sizeof(T));
  }
}

template <typename T>
T ClipTo(std::int64_t AValue) {
  // Clamps a 64-bit result into T's range: 40000 as int16 becomes 32767.
  return static_cast<T>(std::clamp<std::int64_t>(AValue, std::numeric_limits<T>::min(),
                                                 std::numeric_limits<T>::max()));
}

// Interleaving with a fixed sample size, so that each sample is one move.
template <int Bytes>
void InterleaveFixed(const std::uint8_t* const* APlanes, int AChannels, int ASamples,
                     std::uint8_t* AOut) {
  // Writes sample s of every channel before sample s + 1, so AOut must hold ASamples * AChannels *
  // Bytes bytes.
  for (int s = 0; s < ASamples; ++s)
    for (int c = 0; c < AChannels; ++c, AOut += Bytes)
      std::memcpy(AOut, APlanes[c] + static_cast<std::ptrdiff_t>(s) * Bytes, Bytes);
}

}  // namespace

void InterleaveSamples(const std::uint8_t* const* APlanes, int AChannels, int ASamples,
                       int ABytesPerSample, std::uint8_t* AOut) {
  // The common sizes get a fixed-size copy; any other size takes the generic loop below.
  switch (ABytesPerSample) {
    case 1:
      return InterleaveFixed<1>(APlanes, AChannels, ASamples, AOut);
    case 2:
      return InterleaveFixed<2>(APlanes, AChannels, ASamples, AOut);
    case 4:
      return InterleaveFixed<4>(APlanes, AChannels, ASamples, AOut);
    case 8:
      return InterleaveFixed<8>(APlanes, AChannels, ASamples, AOut);
    default:
      for (int s = 0; s < ASamples; ++s)
        for (int c = 0; c < AChannels; ++c, AOut += ABytesPerSample)
          std::memcpy(AOut, APlanes[c] + static_cast<std::ptrdiff_t>(s) * ABytesPerSample,
                      ABytesPerSample);
  }
}

void SkipSamples(const std::uint8_t** APlanes, int APlaneCount, int ASamples, int AStride) {
  // Only the pointers move; no sample data is read or written.
  for (int p = 0; p < APlaneCount; ++p)
    APlanes[p] += static_cast<std::ptrdiff_t>(ASamples) * AStride;
}

void PrependSilence(const std::uint8_t** APlanes, int APlaneCount, int ASamples, int ASilence,
                    int AStride, AVSampleFormat AFormat, std::vector<std::uint8_t>& ABuffer) {
  // ASilence 10, ASamples 100, AStride 2 gives 20 silent bytes and a 220-byte plane per channel.
  const std::size_t silence = static_cast<std::size_t>(ASilence) * AStride;
  const std::size_t plane = silence + static_cast<std::size_t>(ASamples) * AStride;
  ABuffer.resize(plane * APlaneCount);
  // 0x80 is the centre value of unsigned 8-bit samples; zero is silence for the other formats.
  const int fill = AFormat == AV_SAMPLE_FMT_U8 || AFormat == AV_SAMPLE_FMT_U8P ? 0x80 : 0;
  for (int p = 0; p < APlaneCount; ++p) {
    std::uint8_t* to = ABuffer.data() + plane * p;
    std::memset(to, fill, silence);
    std::memcpy(to + silence, APlanes[p], plane - silence);
    // The planes now point into ABuffer, so they stay valid only while ABuffer is not resized or
    // destroyed.
    APlanes[p] = to;
  }
}

void ApplyVolume(std::uint8_t* AData, int ASize, AVSampleFormat AFormat, int AVolume) {
  // 256 is unity gain, so the data is left untouched.
  if (AVolume == 256) return;
  const std::int64_t v = AVolume;
  switch (AFormat) {
    case AV_SAMPLE_FMT_U8:
      ScaleEach<std::uint8_t>(AData, ASize, [v](std::uint8_t s) {
        // For s 200 and volume 128: (72 * 128 + 128) >> 8 is 36, plus 128 gives 164.
        return static_cast<std::uint8_t>(
            std::clamp<std::int64_t>((((s - 128) * v + 128) >> 8) + 128, 0, 255));
      });
      break;
    case AV_SAMPLE_FMT_S16:
      // The product is formed in 64 bits because v is int64, so s 30000 at volume 512 gives 60000
      // before being clipped to 32767.
      ScaleEach<std::int16_t>(
          AData, ASize, [v](std::int16_t s) { return ClipTo<std::int16_t>((s * v + 128) >> 8); });
      break;
    case AV_SAMPLE_FMT_S32:
      ScaleEach<std::int32_t>(
          AData, ASize, [v](std::int32_t s) { return ClipTo<std::int32_t>((s * v + 128) >> 8); });
      break;
    case AV_SAMPLE_FMT_FLT:
      // Float results are scaled but not clipped.
      ScaleEach<float>(AData, ASize, [v](float s) { return static_cast<float>(s * v / 256.0); });
      break;
    case AV_SAMPLE_FMT_DBL:
      ScaleEach<double>(AData, ASize, [v](double s) { return s * v / 256.0; });
      break;
    default:
      break;  // planar formats come plane by plane as their packed ones
  }
}
