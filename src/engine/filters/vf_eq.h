// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's "nativeeq" video filter: brightness and contrast of the luma plane, each -100..100,
// written "nativeeq=brightness:contrast" (optionally followed by ":address:address" of registered
// host variables, see FilterVariables.h).
#pragma once

#include "filters/FFmpegNativeFilter.h"

// The registry entry of "nativeeq", which the registry holds from the start.
TNativeFilterInfo EqFilterInfo();
// Adds "nativeeq" to the native filter registry when it is not there (it always is): nothing
// changes.
void AddEqFilter();
