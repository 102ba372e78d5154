// SPDX-License-Identifier: GPL-3.0-or-later
// Operations on decoded audio samples: interleaving planar data, moving along and prefixing
// silence to planes of samples, and the volume per format.
#pragma once

#include <cstdint>
#include <vector>

#include "FFHeaders.h"

// Writes ASamples samples of AChannels planes (ABytesPerSample each) interleaved into AOut.
void InterleaveSamples(const std::uint8_t* const* APlanes, int AChannels, int ASamples,
                       int ABytesPerSample, std::uint8_t* AOut);

// Points APlanes (APlaneCount planes, AStride bytes per sample) ASamples samples further on.
void SkipSamples(const std::uint8_t** APlanes, int APlaneCount, int ASamples, int AStride);

// Writes into ABuffer, plane after plane, ASilence samples of silence (AFormat's: 0x80 for
// unsigned 8-bit, else 0) followed by the ASamples samples of each of APlanes, and points APlanes
// at the written planes.
void PrependSilence(const std::uint8_t** APlanes, int APlaneCount, int ASamples, int ASilence,
                    int AStride, AVSampleFormat AFormat, std::vector<std::uint8_t>& ABuffer);

// Scales ASize bytes of packed samples of AFormat by AVolume / 256 (256 leaves them as they
// are). Integer formats are clipped to their range: s16 as (s * volume + 128) >> 8, u8 around
// its centre 128, s32 in 64-bit arithmetic; float formats are scaled. Planar data is scaled plane
// by plane, as its packed format.
void ApplyVolume(std::uint8_t* AData, int ASize, AVSampleFormat AFormat, int AVolume);
