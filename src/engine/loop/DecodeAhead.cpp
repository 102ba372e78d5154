// SPDX-License-Identifier: GPL-3.0-or-later
// Whether decoding ahead on a thread of its own shortens a conversion.
#include "loop/DecodeAhead.h"

#include <algorithm>

#include "FFHeaders.h"

bool DecodeAheadPays(const TDecodeAheadFacts& AFacts) {
  if (AFacts.Cores < 2) return false;
  const auto onLoop = [](const TCodecRun& ACodec) {
    return ACodec.Video && (ACodec.Threading == ctCaller || ACodec.Threading == ctSlice);
  };
  const auto beside = [](const TCodecRun& ACodec) {
    return ACodec.Video && (ACodec.Threading == ctFrame || ACodec.Threading == ctOwn);
  };
  return std::any_of(AFacts.Decoders.begin(), AFacts.Decoders.end(), onLoop) &&
         std::none_of(AFacts.Encoders.begin(), AFacts.Encoders.end(), beside);
}

TCodecThreading ThreadingOf(int AActiveThreadType, int AThreadCount, bool AOwnThreads) {
  if (AOwnThreads) return AThreadCount == 1 ? ctCaller : ctOwn;
  if (AThreadCount == 1) return ctCaller;
  if (AActiveThreadType & FF_THREAD_FRAME) return ctFrame;
  if (AActiveThreadType & FF_THREAD_SLICE) return ctSlice;
  return ctCaller;
}
