// SPDX-License-Identifier: GPL-3.0-or-later
// Decoders this program does not open: those of the libraries it runs on that end the process on
// damaged input instead of failing. The libjxl decoder of FFmpeg 5.1 with libjxl 0.7 crashes in
// JxlDecoderSetPreferredColorProfile on a damaged JPEG XL codestream (found by fuzzing the probe),
// so a file that only claims to be JPEG XL could end a batch with all its rows. Their streams are
// treated as streams without a decoder, which the probe and the engine report as such, except in
// a worker process, where such a crash costs only the file it reads.
#pragma once

#include "FFLoad.h"

// In a worker process, whose end fails only its own file, every decoder is opened (JPEG XL too).
// Called before anything is probed or converted.
void AllowEveryDecoder();

// Whether ACodec is one of the decoders not opened.
bool UnsafeDecoder(const AVCodec* ACodec);

// The library's decoder for AId, or nullptr when there is none or it is not opened.
const AVCodec* FindSafeDecoder(AVCodecID AId);

// Lets the stream-info search of AContext, which opens decoders of its own inside the library,
// open only the decoders this program opens.
void AllowOnlySafeDecoders(AVFormatContext* AContext);
