// SPDX-License-Identifier: GPL-3.0-or-later
// Whether decoding ahead on a thread of its own shortens a conversion.
#include "loop/DecodeAhead.h"

#include <algorithm>
#include <chrono>

#include "FFHeaders.h"

TMachineTimes (*ReadMachineTimes)() = MachineTimes;

namespace {

// Whether a video codec runs its frames on threads of its own (or of its library).
bool VideoBeside(const TCodecRun& ACodec) {
  return ACodec.Video && (ACodec.Threading == ctFrame || ACodec.Threading == ctOwn);
}

// Whether every video decoder does.
bool VideoDecodedBeside(const TDecodeAheadFacts& AFacts) {
  bool video = false;
  for (const TCodecRun& decoder : AFacts.Decoders) {
    if (!decoder.Video) continue;
    if (!VideoBeside(decoder)) return false;
    video = true;
  }
  return video;
}

// Whether every video codec works on the loop's thread alone.
bool VideoOnTheLoopAlone(const TDecodeAheadFacts& AFacts) {
  const auto alone = [](const TCodecRun& ACodec) {
    return !ACodec.Video || ACodec.Threading == ctCaller;
  };
  return std::all_of(AFacts.Decoders.begin(), AFacts.Decoders.end(), alone) &&
         std::all_of(AFacts.Encoders.begin(), AFacts.Encoders.end(), alone);
}

}  // namespace

double AheadWallGain(const TDecodeAheadFacts& AFacts) {
  if (VideoDecodedBeside(AFacts)) {
    const double idle =
        AFacts.SpareCores >= 0 ? AFacts.SpareCores : AFacts.Cores - AFacts.BusyCores;
    return std::clamp(idle / AFacts.Cores, 0.0, 1.0);
  }
  const double longerSide = std::max(AFacts.InputShare, 1 - AFacts.InputShare);
  double cpuBound = 0;
  if (AFacts.BusyCores > 0) {
    const double capacity =
        AFacts.SpareCores >= 0 ? AFacts.BusyCores + AFacts.SpareCores : AFacts.Cores;
    cpuBound = AFacts.BusyCores / std::min(capacity, static_cast<double>(AFacts.Cores));
  }
  return 1 - std::max(longerSide, cpuBound) * (1 + CrossCoreCost);
}

bool DecodeAheadPays(const TDecodeAheadFacts& AFacts) {
  if (AFacts.Cores < 2) return false;
  const auto video = [](const TCodecRun& ACodec) { return ACodec.Video; };
  if (std::none_of(AFacts.Decoders.begin(), AFacts.Decoders.end(), video) ||
      std::any_of(AFacts.Encoders.begin(), AFacts.Encoders.end(), VideoBeside) ||
      VideoOnTheLoopAlone(AFacts))
    return false;
  // Decoders on threads of their own: the pictures cross between cores already, and what the
  // machine leaves idle bounds the gain (AheadWallGain).
  const bool decodedBeside = VideoDecodedBeside(AFacts);
  if (!decodedBeside && AFacts.SpareCores >= 0 && AFacts.SpareCores < MinSpareCores) return false;
  if (AFacts.InputShare < 0) return true;  // the codecs allow it; the trial decides
  const double gain = AheadWallGain(AFacts);
  if (gain < MinWallGain) return false;
  // Wall time saved against CPU time spent, per second of the conversion.
  if (!decodedBeside && AFacts.BusyCores > 0 && gain < CrossCoreCost * AFacts.BusyCores)
    return false;
  if (AFacts.RemainingSeconds >= 0 && AFacts.PictureSeconds >= 0 &&
      gain * AFacts.RemainingSeconds < StartPictures * AFacts.PictureSeconds)
    return false;
  return true;
}

TCodecThreading ThreadingOf(int AActiveThreadType, int AThreadCount, bool AOwnThreads) {
  if (AOwnThreads) return AThreadCount == 1 ? ctCaller : ctOwn;
  if (AThreadCount == 1) return ctCaller;
  if (AActiveThreadType & FF_THREAD_FRAME) return ctFrame;
  if (AActiveThreadType & FF_THREAD_SLICE) return ctSlice;
  return ctCaller;
}

void TInputShareTrial::Start(std::int64_t ANow, const TMachineTimes& AMachine,
                             std::int64_t AMedia) {
  *this = TInputShareTrial();
  FStart = ANow;
  FMachine = AMachine;
  FMedia = AMedia;
}

void TInputShareTrial::Output(std::int64_t AMicros, bool APicture) {
  FOutput += AMicros;
  if (APicture) ++FPictures;
}

void TInputShareTrial::Measure(std::int64_t ANow, const TMachineTimes& AMachine,
                               std::int64_t AMedia, std::int64_t AMediaLength,
                               TDecodeAheadFacts& AFacts) const {
  const std::int64_t total = ANow - FStart;
  if (total <= 0) return;
  const double seconds = static_cast<double>(total) / 1e6;
  AFacts.InputShare =
      std::clamp(static_cast<double>(total - FOutput) / static_cast<double>(total), 0.0, 1.0);
  if (FMachine.Known && AMachine.Known)
    AFacts.SpareCores = std::max(0.0, (AMachine.Idle - FMachine.Idle) / seconds);
  AFacts.BusyCores = std::max(0.0, (AMachine.Own - FMachine.Own) / seconds);
  if (FPictures > 0) AFacts.PictureSeconds = seconds / FPictures;
  const std::int64_t read = AMedia - FMedia;
  if (AMediaLength >= 0 && read > 0)
    AFacts.RemainingSeconds =
        seconds * static_cast<double>(std::max<std::int64_t>(0, AMediaLength - AMedia)) /
        static_cast<double>(read);
}

std::int64_t MonotonicMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
