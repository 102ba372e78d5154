// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's "nativeeq" video filter: brightness and contrast of the luma plane, each -100..100,
// written "nativeeq=brightness:contrast" (optionally followed by ":address:address" of registered
// host variables, see FilterVariables.h).
#pragma once

// Adds "nativeeq" to the native filter registry; later calls change nothing.
void AddEqFilter();
