// SPDX-License-Identifier: GPL-3.0-or-later
// The benchmark's reference: a minimal decode, scale, encode and mux of one video and one audio
// stream, written directly on the libraries, on one thread or with decoding on a second one.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct TMinimalSettings {
  std::string Input, Output;
  std::string VideoEncoder, AudioEncoder;
  long long VideoBitRate = 0, AudioBitRate = 0;  // 0: the encoder's default
  int Width = 0, Height = 0;                     // 0: the input's
  int SampleRate = 0, Channels = 0;              // 0: the input's
  int Threads = 0;                               // decoders and encoders; 0: automatic
  std::vector<std::pair<std::string, std::string>> VideoOptions;  // private encoder options
  // Reading and decoding on a second thread, which hands the decoded frames over one by one
  // through a queue under a mutex: what a second thread costs by itself.
  bool DecodeThread = false;
};

// Converts; returns false with a message on stderr when a step fails.
bool MinimalTranscode(const TMinimalSettings& ASettings);
