// SPDX-License-Identifier: GPL-3.0-or-later
// The end of a program's standard output: a write that failed is told, not lost.
#pragma once

// Flushes standard output (the C++ stream and the C one under it). When a write to it failed (a
// full disk, /dev/full, ...), prints "APROGRAM: write error: REASON" on standard error (without
// ": REASON" when the failure was an earlier flush's, whose reason is gone) and gives 1 for an
// AStatus of 0; otherwise, and for any other AStatus, AStatus.
int CloseStandardOutput(const char* AProgram, int AStatus);
