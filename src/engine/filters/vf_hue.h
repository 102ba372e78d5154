// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's "nativehue" video filter: hue (-100..100 is one full turn of the chroma vector)
// and saturation (-100..100) of the chroma planes, written "nativehue=hue:saturation"
// (optionally followed by ":address:address" of registered host variables, see
// FilterVariables.h).
#pragma once

#include "filters/FFmpegNativeFilter.h"

// The registry entry of "nativehue", which the registry holds from the start.
TNativeFilterInfo HueFilterInfo();
// Adds "nativehue" to the native filter registry when it is not there (it always is): nothing
// changes.
void AddHueFilter();
