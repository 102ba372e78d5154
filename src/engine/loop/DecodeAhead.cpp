// SPDX-License-Identifier: GPL-3.0-or-later
// Whether decoding ahead on a thread of its own shortens a conversion.
#include "loop/DecodeAhead.h"

#include <algorithm>
#include <chrono>

#include "FFHeaders.h"

TMachineTimes (*ReadMachineTimes)() = MachineTimes;

bool DecodeAheadPays(const TDecodeAheadFacts& AFacts) {
  if (AFacts.Cores < 2) return false;
  if (AFacts.InputShare >= 0 && AFacts.InputShare < MinInputShare) return false;
  if (AFacts.SpareCores >= 0 && AFacts.SpareCores < MinSpareCores) return false;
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

void TInputShareTrial::Start(std::int64_t ANow, const TMachineTimes& AMachine) {
  *this = TInputShareTrial();
  FStart = ANow;
  FMachine = AMachine;
}

void TInputShareTrial::Output(std::int64_t AMicros, bool APicture) {
  FOutput += AMicros;
  if (APicture) ++FPictures;
}

void TInputShareTrial::Measure(std::int64_t ANow, const TMachineTimes& AMachine,
                               TDecodeAheadFacts& AFacts) const {
  const std::int64_t total = ANow - FStart;
  if (total <= 0) return;
  const double seconds = static_cast<double>(total) / 1e6;
  AFacts.InputShare =
      std::clamp(static_cast<double>(total - FOutput) / static_cast<double>(total), 0.0, 1.0);
  if (FMachine.Known && AMachine.Known)
    AFacts.SpareCores = std::max(0.0, (AMachine.Idle - FMachine.Idle) / seconds);
}

std::int64_t MonotonicMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
