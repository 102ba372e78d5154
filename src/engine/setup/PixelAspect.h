// SPDX-License-Identifier: GPL-3.0-or-later
// The display shape of an encoded video stream when no aspect is asked: the source's.
#pragma once

#include "FFHeaders.h"
#include "records/FFmpegTables.h"

// Whether the output keeps a pixel aspect: the muxer stores one, or the codec's own stream does
// (FLV and SWF store none, and their Sorenson H.263 has none).
bool KeepsPixelAspect(const char* AMuxer, AVCodecID ACodec);

// The sample aspect of an input stream's pictures: the stream's, else its decoder's; 0/1 when
// neither knows it.
AVRational SourceSampleAspect(const TAVInputStream& AIst);

// The sample aspect that shows an AOutWidth x AOutHeight picture in the shape of an AInWidth x
// AInHeight picture of ASource's sample aspect. An unknown one (0/1) counts as square where the
// size changes the shape, and stays unknown where it does not.
AVRational KeptSampleAspect(AVRational ASource, int AInWidth, int AInHeight, int AOutWidth,
                            int AOutHeight);

// The even width that shows a picture of AHeight lines in the shape of an AInWidth x AInHeight
// picture of ASource's sample aspect (ASource known).
int DisplayWidth(AVRational ASource, int AInWidth, int AInHeight, int AHeight);
