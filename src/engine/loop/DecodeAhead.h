// SPDX-License-Identifier: GPL-3.0-or-later
// Whether decoding ahead on a thread of its own shortens a conversion: from what its codecs do
// with threads and the machine's cores, and from a trial of the conversion's first stretch.
#pragma once

#include <cstdint>
#include <vector>

#include "MachineTimes.h"

// How a codec spreads its work beyond the thread that calls it.
enum TCodecThreading {
  ctCaller,  // all of it on the calling thread (no threads, or one)
  ctSlice,   // parts of each frame on several threads, the call waits for them
  ctFrame,   // whole frames on threads of its own, the call returns before they are done
  ctOwn,     // threads the codec's library runs itself (libx264), ahead of the calls
};

struct TCodecRun {
  bool Video = false;
  TCodecThreading Threading = ctCaller;
};

struct TDecodeAheadFacts {
  int Cores = 1;                    // the cores the process may use
  std::vector<TCodecRun> Decoders;  // the decoders the loop runs
  std::vector<TCodecRun> Encoders;  // the encoders the loop runs
  // The share of the loop's time its input side (reading, decoding) took on one thread, measured
  // on the conversion's first stretch (TInputShareTrial); below 0: not measured.
  double InputShare = -1;
  // The cores the machine left idle meanwhile, besides the loop's thread; below 0: not known.
  double SpareCores = -1;
};

// The least input share at which decoding ahead pays. Running the sides on two cores costs CPU
// time besides the hand-over: the pictures cross between the cores' caches and each core runs
// slower beside the other (about 5-8 % of the job's CPU time on the bench), while the wall time
// shrinks at most by the input side's share. Below this share the conversion burns more than it
// gains.
constexpr double MinInputShare = 0.2;
// The least idle capacity of the machine at which decoding ahead pays: where other work keeps
// the cores busy (other programs, other conversions of a batch), the decoding thread only takes
// turns with it and nothing is gained.
constexpr double MinSpareCores = 0.5;

// Decoding ahead pays where a video decoder works on the loop's thread and every video encoder
// keeps that thread busy while it encodes: then two cores run decoding and encoding side by side,
// unless the input side was measured to take less than MinInputShare of the time or the machine
// to have less than MinSpareCores idle. It does not pay on one core, without video to decode (audio
// frames are light and many, and each costs a hand-over), where the video decoders run their frames
// on threads of their own (the loop already goes on while they decode), or where a video encoder
// does (the loop's thread decodes while it encodes).
bool DecodeAheadPays(const TDecodeAheadFacts& AFacts);

// What an open codec does with threads: its active thread type and count, or, for a library
// with threads of its own, the count it was given (0: automatic).
TCodecThreading ThreadingOf(int AActiveThreadType, int AThreadCount, bool AOwnThreads);

// Measures on a conversion's first stretch, run on one thread, the share of the loop's time its
// input side takes: all but the time the output side spent on the events it was handed.
class TInputShareTrial {
 public:
  // The stretch: at least this long and this many decoded pictures handed to the output side.
  static constexpr std::int64_t Micros = 250000;
  static constexpr int Pictures = 10;

  // Times in microseconds of one monotonic clock (MonotonicMicros); the machine's CPU times at
  // the same moments.
  void Start(std::int64_t ANow, const TMachineTimes& AMachine);
  // The output side spent AMicros on an event; APicture: the event was a decoded picture.
  void Output(std::int64_t AMicros, bool APicture);
  bool Over(std::int64_t ANow) const { return FPictures >= Pictures && ANow - FStart >= Micros; }
  // The measured input share, and the spare cores where the machine's times are known.
  void Measure(std::int64_t ANow, const TMachineTimes& AMachine, TDecodeAheadFacts& AFacts) const;

 private:
  std::int64_t FStart = 0;
  TMachineTimes FMachine;
  std::int64_t FOutput = 0;
  int FPictures = 0;
};

// Microseconds of the monotonic clock.
std::int64_t MonotonicMicros();
// Where the trial reads the machine's CPU times: MachineTimes; a test puts in its own machine.
extern TMachineTimes (*ReadMachineTimes)();
