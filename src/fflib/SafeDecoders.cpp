// SPDX-License-Identifier: GPL-3.0-or-later
// The decoders not opened, by name.
#include "SafeDecoders.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <string>

namespace {

// Matched against a codec's name exactly in UnsafeDecoder; a name listed here is also left out of
// the whitelist built by SafeCodecNames.
const char* const UnsafeDecoderNames[] = {"libjxl"};

// Read by UnsafeDecoder and AllowOnlySafeDecoders; once true, the whitelist is no longer set and
// no codec counts as unsafe.
std::atomic<bool> EveryDecoder{false};

// Every codec name of the libraries but those of the decoders not opened, comma-separated.
const std::string& SafeCodecNames() {
  // Built on the first call only, with the flag as it was then; later calls return this same list.
  static const std::string names = [] {
    std::string list;
    void* position = nullptr;
    while (const AVCodec* codec = FF.av_codec_iterate(&position)) {
      if (UnsafeDecoder(codec)) continue;
      if (!list.empty()) list += ',';
      list += codec->name;
    }
    return list;
  }();
  return names;
}

}  // namespace

void AllowEveryDecoder() {
  EveryDecoder = true;
}

bool UnsafeDecoder(const AVCodec* ACodec) {
  // A null codec is never unsafe, so FindSafeDecoder passes a missing decoder on as nullptr.
  return ACodec != nullptr && !EveryDecoder &&
         std::any_of(std::begin(UnsafeDecoderNames), std::end(UnsafeDecoderNames),
                     [ACodec](const char* AName) { return std::strcmp(ACodec->name, AName) == 0; });
}

const AVCodec* FindSafeDecoder(AVCodecID AId) {
  const AVCodec* codec = FF.avcodec_find_decoder(AId);
  return UnsafeDecoder(codec) ? nullptr : codec;
}

void AllowOnlySafeDecoders(AVFormatContext* AContext) {
  if (EveryDecoder) return;
  // Frees any whitelist the context already has before putting in a copy it owns.
  FF.av_freep(&AContext->codec_whitelist);
  AContext->codec_whitelist = FF.av_strdup(SafeCodecNames().c_str());
}
