// SPDX-License-Identifier: GPL-3.0-or-later
// Whether decoding ahead on a thread of its own shortens a conversion, from what its codecs do
// with threads and the machine's cores.
#pragma once

#include <vector>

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
};

// Decoding ahead pays where a video decoder works on the loop's thread and every video encoder
// keeps that thread busy while it encodes: then two cores run decoding and encoding side by side.
// It does not pay on one core, without video to decode (audio frames are light and many, and
// each costs a hand-over), where the video decoders run their frames on threads of their own
// (the loop already goes on while they decode), or where a video encoder does (the loop's thread
// decodes while it encodes).
bool DecodeAheadPays(const TDecodeAheadFacts& AFacts);

// What an open codec does with threads: its active thread type and count, or, for a library
// with threads of its own, the count it was given (0: automatic).
TCodecThreading ThreadingOf(int AActiveThreadType, int AThreadCount, bool AOwnThreads);
