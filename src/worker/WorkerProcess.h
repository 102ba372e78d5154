// SPDX-License-Identifier: GPL-3.0-or-later
// Starting a worker process: the worker program with one end of a new anonymous socket pair as
// its descriptor cWorkerChannelFile (no port, no name anyone else could reach), in a process group
// of its own (a terminal's Ctrl+C reaches the program, which stops its workers itself); and
// how a worker's end is told.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "FileSystem.h"
#include "WorkerChannel.h"

// The worker's end of the socket pair.
inline constexpr int cWorkerChannelFile = 3;

// The worker program: vorandel-worker beside the running program, else the one of the build.
TPathFileName WorkerProgram();

struct TWorkerProcess {
  pid_t Pid = -1;
  std::unique_ptr<TWorkerChannel> Channel;  // the program's end
};

// The environment a worker starts with: the program's, with the library of
// VORANDEL_WORKER_PRELOAD preloaded.
std::vector<std::string> WorkerEnvironment();

// Starts the worker program with "--parent" and this process's id, then AArguments, the other end
// of a new socket pair on its cWorkerChannelFile; this process's end in AEnd (close-on-exec), set
// only when it started.
// A library named by VORANDEL_WORKER_PRELOAD is preloaded into it. Raises with the reason when it
// cannot be started.
pid_t SpawnWorkerProgram(const std::vector<std::string>& AArguments, int& AEnd);

// Starts a worker. A library named by VORANDEL_WORKER_PRELOAD is preloaded into it (and only
// into it). Raises with the reason when it cannot be started. Only the main thread starts
// workers: a worker ends with the thread that started it.
TWorkerProcess SpawnWorker();

// What ended a worker, from its wait status: "signal 11, Segmentation fault", "exit status 3".
std::string WorkerEndText(int AWaitStatus);
// The process ended as it should: exit status 0.
bool CleanWorkerEnd(int AWaitStatus);
