// SPDX-License-Identifier: GPL-3.0-or-later
// Records of the probe's decoding: the current picture, the current audio block, and the seek
// flags.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "FFOwners.h"
#include "FormatConverter.h"

// The current picture.
struct TFrameInfo {
  AVPixelFormat PixFmt = AV_PIX_FMT_NONE;
  int Width = -1;
  int Height = -1;
  bool IsKeyFrame = false;
  AVPictureType PictureType = AV_PICTURE_TYPE_NONE;
  std::int64_t PTS = AV_NOPTS_VALUE;          // microseconds from the stream's start
  std::int64_t OriginalDTS = AV_NOPTS_VALUE;  // the packet's stamps, stream time base
  std::int64_t OriginalPTS = AV_NOPTS_VALUE;
  int StreamIndex = -1;
  std::int64_t Position = -1;  // byte position of the packet in the file
  bool Ready = false;
  TPicture Picture;  // planes in Frame, or in the deinterlaced copy of it
  // The decoded picture, held by reference: it stays as it is until the next one replaces it.
  TFramePtr Frame;

  // Back to no picture.
  void Reset();
};

// The current audio block; Buffer points into the component's block buffer.
struct TWaveInfo {
  int Channels = 0;
  int SampleRate = 0;
  AVSampleFormat SampleFormat = AV_SAMPLE_FMT_NONE;
  int BytesPerSample = 0;
  int BytesPerSecond = 0;
  std::int64_t PTS = AV_NOPTS_VALUE;  // microseconds from the stream's start
  std::int64_t OriginalDTS = AV_NOPTS_VALUE;
  std::int64_t OriginalPTS = AV_NOPTS_VALUE;
  int StreamIndex = -1;
  bool Ready = false;
  const std::uint8_t* Buffer = nullptr;
  int Size = 0;               // bytes
  std::int64_t Duration = 0;  // microseconds
};

enum TSeekFlag { sfBackward, sfByte, sfAny, sfFrame };

// A set of seek flags; as bits they are the library's seek flags backward (1), byte (2),
// any (4) and frame (8).
class TSeekFlags {
 public:
  constexpr TSeekFlags() = default;
  constexpr TSeekFlags(std::initializer_list<TSeekFlag> AFlags) {
    for (TSeekFlag f : AFlags) FBits |= 1 << f;
  }
  constexpr bool Contains(TSeekFlag AFlag) const { return (FBits >> AFlag) & 1; }
  constexpr TSeekFlags Toggled(TSeekFlag AFlag) const {
    TSeekFlags result = *this;
    result.FBits ^= 1 << AFlag;
    return result;
  }
  constexpr int Bits() const { return FBits; }

 private:
  int FBits = 0;
};

static_assert(TSeekFlags{sfBackward}.Bits() == AVSEEK_FLAG_BACKWARD &&
              TSeekFlags{sfByte}.Bits() == AVSEEK_FLAG_BYTE &&
              TSeekFlags{sfAny}.Bits() == AVSEEK_FLAG_ANY &&
              TSeekFlags{sfFrame}.Bits() == AVSEEK_FLAG_FRAME);
