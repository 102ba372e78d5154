// The decoders not opened, by name.
#include "SafeDecoders.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

const char* const UnsafeDecoderNames[] = {"libjxl"};

}  // namespace

bool UnsafeDecoder(const AVCodec* ACodec) {
  return ACodec != nullptr &&
         std::any_of(std::begin(UnsafeDecoderNames), std::end(UnsafeDecoderNames),
                     [ACodec](const char* AName) { return std::strcmp(ACodec->name, AName) == 0; });
}

const AVCodec* FindSafeDecoder(AVCodecID AId) {
  const AVCodec* codec = FF.avcodec_find_decoder(AId);
  return UnsafeDecoder(codec) ? nullptr : codec;
}
