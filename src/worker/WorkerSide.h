// SPDX-License-Identifier: GPL-3.0-or-later
// The worker program's side: set up from its channel, confined by the sandbox, it converts one
// row (the row sequence from the task to the output, then the conversion, with Pause, Resume and
// Stop from the program) or, as a probe worker, probes the files it is sent until its channel
// closes. It ends with its parent.
#pragma once

#include "FileSystem.h"
#include "Sandbox.h"
#include "WorkerMessages.h"

// The sandbox of a conversion: it reads its inputs and writes in its output's folder (an output
// that is a device or a FIFO: that file alone), and where the option text puts its side files
// (two-pass logs, statistics).
TSandboxRules ConversionRules(const TRowOrder& AOrder, const TPathFileName& ALibraryPath);
// The sandbox of a probe worker: it reads any file, and writes none.
TSandboxRules ProbeRules(const TPathFileName& ALibraryPath);

// The worker program: "--parent PID", the channel on descriptor cWorkerChannelFile; with
// "--zygote LIBRARIES" the fork server of conversion workers, each of which then runs as a worker.
// The exit status: 0 once it told its outcome, 1 when its parent or its channel was gone.
int RunWorker(int argc, char** argv);
