// SPDX-License-Identifier: GPL-3.0-or-later
// A row's request fitted to what the probe found in its source: the norm of a disc output and
// an "Original Video Size" the encoder takes.
#pragma once

#include "FFEncodeRecords.h"
#include "PresetRequest.h"

// The source's first video stream as the probe found it.
struct TSourceVideo {
  int Width = -1;  // -1: no video
  int Height = -1;
  double FrameRate = 0;  // pictures per second, 0 when unknown
};

// Whether a rate belongs to the 576-line norm (25 pictures a second, or 50): the nearer of 25,
// 50 and the 480-line rates 23.976, 29.97 and 59.94.
bool IsPalRate(double AFrameRate);

// Disc entries (DVD, SVCD, VCD): the rate and frame size belong to one norm, 576 lines at 25 fps
// or 480 lines at 29.97. "Auto" takes the norm of the source's rate (480 lines when unknown) and
// moves a frame size of the entry's other norm to this one; "PAL" and "NTSC" give their rate and
// keep the frame size chosen. For the DVD entry the norm is its target's. Other entries, and
// rates the list does not offer, stay as they are.
void FitDiscNorm(TOutputOptions& AOptions, const TPresetSelections& ASelections,
                 const TSourceVideo& ASource);

// An "Original Video Size" a codec cannot take is rounded down to one it can: even for libx264
// and wmv2, a multiple of 4 for h263. Any other frame size is the user's and stays.
void FitOriginalSize(TOutputOptions& AOptions, const TPresetSelections& ASelections);
