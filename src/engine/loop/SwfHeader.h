// SPDX-License-Identifier: GPL-3.0-or-later
// The header of an SWF file of audio alone: the libraries' muxer leaves the one it writes before
// it knows the length (10 frames a second, 6000 frames, 4410 samples a frame and no file length),
// although it writes one frame of ASamplesPerFrame samples per audio packet.
#pragma once

#include "FileSystem.h"

// Writes the real file length, frame rate, frame count and samples per frame into the header of
// the uncompressed SWF file AFile, when every frame of it holds one block of sound. False when
// the file is not such a file or cannot be written.
bool MendAudioOnlySwfHeader(const TPathFileName& AFile, int ASampleRate, int ASamplesPerFrame);
