// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's "rotate" video filter: turns every picture by a whole number of degrees around its
// centre (clockwise as displayed), enlarged to the rotated picture's bounding box, with the
// uncovered corners black (16, 128, 128). "rotate" alone turns by 45 degrees.
#pragma once

#include "filters/FFmpegNativeFilter.h"

// The registry entry of "rotate": ten planar YUV formats, and a factory that raises
// EConvertError ("'%s' is not a valid integer value") for an angle that is not an integer.
TNativeFilterInfo RotateFilterInfo();
