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
  // Measured on the conversion's first stretch, run on one thread (TInputShareTrial); below 0:
  // not measured or not known.
  // The share of the loop's time its input side (reading, decoding) took; the rest is the
  // output side's.
  double InputShare = -1;
  // The cores the machine left idle meanwhile, besides the loop's thread.
  double SpareCores = -1;
  // The cores the conversion kept busy meanwhile: its CPU time per second, the codecs' own
  // threads included.
  double BusyCores = -1;
  // The loop's time per decoded picture, seconds.
  double PictureSeconds = -1;
  // The time the rest of the conversion would take on one thread, seconds: the stretch's time
  // scaled by the media still to read against the media it read.
  double RemainingSeconds = -1;
};

// Running the sides on two cores costs CPU time besides the hand-over: the pictures cross
// between the cores' caches and each core runs slower beside the other (5-9 % of the job's CPU
// time on the bench). Each side is taken to run this much slower, and the conversion to spend
// this much more CPU time.
constexpr double CrossCoreCost = 0.08;
// The least share of the wall time decoding ahead must save: 10 %, and a margin for the error of
// the estimate from a short stretch.
constexpr double MinWallGain = 0.12;
// The least idle capacity of the machine at which decoding ahead pays: where other work keeps
// the cores busy (other programs, other conversions of a batch), the decoding thread only takes
// turns with it and nothing is gained.
constexpr double MinSpareCores = 0.5;
// What starting to decode ahead costs whatever remains, in pictures of the loop's time: the
// output side waits for the first pictures while the ring fills, and the thread starts and ends.
constexpr double StartPictures = 6;

// The share of the wall time decoding ahead saves by the trial's measures: on two cores each
// side runs beside the other, so the time shrinks to the longer side's, at most to what the
// conversion's CPU time takes on the cores it may fill (those it kept busy and those left
// idle), each slowed by the cross-core cost. Below 0 where it costs time. Where every video
// decoder runs its frames on threads of its own, the loop's share of the time shows only its
// waits for them: decoding ahead keeps those threads fed while the loop encodes, and its gain
// is bounded by the share of the machine the trial left idle (the pictures cross between cores
// already, so no cross-core cost is added).
double AheadWallGain(const TDecodeAheadFacts& AFacts);

// Decoding ahead pays where video is decoded and every video encoder keeps the loop's thread
// busy while it encodes: then decoding and encoding run side by side. It does not pay on one
// core, without video to decode (audio frames are light and many, and each costs a hand-over),
// or where a video encoder runs on threads of its own (the loop's thread decodes while it
// encodes). Where the trial measured, it pays only where the wall time shrinks by MinWallGain
// (AheadWallGain) and the time saved on what remains exceeds the cost of starting
// (StartPictures); where a video decoder works on the loop's thread, also only where the machine
// left MinSpareCores idle and the wall time shrinks by more than the CPU time grows (the
// cross-core cost of the cores the conversion keeps busy). Decoders that run their frames on
// threads of their own are fed only between the loop's encodes and wait meanwhile (measured:
// 720p H.264 to MPEG-4 with automatic threads on two cores, 23 % less wall time ahead at no
// more CPU time).
// Nor does it pay where every video codec works on the loop's thread alone (one thread per codec,
// or codecs without threads): decoding ahead is then what puts the conversion on a second core,
// and there it costs CPU time for the same work, which the conversion on one thread does not
// spend (measured on two cores: 5-11 % more on CIF and 360p pictures, at times 20 %). Where a
// video codec runs threads already, the conversion keeps the second core busy with it anyway,
// and decoding ahead costs no more CPU time (measured: RealVideo to MPEG-4 on slice threads,
// 0.92-1.07 of the CPU time on one loop over six runs of the bench).
bool DecodeAheadPays(const TDecodeAheadFacts& AFacts);

// What an open codec does with threads: its active thread type and count, or, for a library
// with threads of its own, the count it was given (0: automatic).
TCodecThreading ThreadingOf(int AActiveThreadType, int AThreadCount, bool AOwnThreads);

// Measures on a conversion's first stretch, run on one thread, the share of the loop's time its
// input side takes (all but the time the output side spent on the events it was handed), the
// machine's idle and the conversion's busy cores, the time per picture, and from the media read
// the time the rest would take.
class TInputShareTrial {
 public:
  // The stretch: at least this long and this many decoded pictures handed to the output side.
  static constexpr std::int64_t Micros = 250000;
  static constexpr int Pictures = 10;

  // Times in microseconds of one monotonic clock (MonotonicMicros); the machine's CPU times at
  // the same moments; AMedia: the media position the input side has read to, microseconds.
  void Start(std::int64_t ANow, const TMachineTimes& AMachine, std::int64_t AMedia);
  // The output side spent AMicros on an event; APicture: the event was a decoded picture.
  void Output(std::int64_t AMicros, bool APicture);
  bool Over(std::int64_t ANow) const { return FPictures >= Pictures && ANow - FStart >= Micros; }
  // The measures; the spare cores where the machine's times are known, the remaining time where
  // the media's length (AMediaLength, microseconds; below 0: not known) is and media was read.
  void Measure(std::int64_t ANow, const TMachineTimes& AMachine, std::int64_t AMedia,
               std::int64_t AMediaLength, TDecodeAheadFacts& AFacts) const;

 private:
  std::int64_t FStart = 0;
  TMachineTimes FMachine;
  std::int64_t FMedia = 0;
  std::int64_t FOutput = 0;
  int FPictures = 0;
};

// Microseconds of the monotonic clock.
std::int64_t MonotonicMicros();
// Where the trial reads the machine's CPU times: MachineTimes; a test puts in its own machine.
extern TMachineTimes (*ReadMachineTimes)();
