// SPDX-License-Identifier: GPL-3.0-or-later
// Stop requests by signal: SIGINT, SIGTERM and SIGHUP, caught from the moment the program
// installs the handler, so that a conversion running then ends cleanly instead of leaving a
// half-written file.
#pragma once

// Catches the three signals and unblocks them (one that was pending before arrives now). The
// handler only notes the first signal and writes a byte into a pipe, for an event loop to
// watch. Installing again does nothing.
void InstallStopSignals();

// The first stop signal caught; 0 while none came.
int StopSignal();

// The reading end of the pipe, non-blocking; -1 before InstallStopSignals.
int StopSignalFile();
// Reads what the pipe holds.
void DrainStopSignalFile();

// The exit status of a program that ends because of the signal.
constexpr int SignalExitStatus(int ASignal) {
  return 128 + ASignal;
}
