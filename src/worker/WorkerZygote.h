// SPDX-License-Identifier: GPL-3.0-or-later
// The fork server of conversion workers, seen from the program: one long-lived worker process
// ("vorandel-worker --zygote") that has loaded the libraries once and, single-threaded, forks one
// worker per request, so that a row does not wait for a process to start and load its libraries.
// Each forked worker is this program's own child (the server forks it as its sibling), so that
// the program reaps it, learns its wait status and ends it by its pid exactly as a started
// worker; it ends with this program, and a server's death costs no worker. The program's end of
// the worker's socket pair goes with the request, its pid comes back.
#pragma once

#include <sys/types.h>

#include <string>

#include "FileSystem.h"
#include "WorkerProcess.h"

// The zygote's socket to the program.
inline constexpr int cZygoteFile = cWorkerChannelFile;

class TWorkerZygote {
 public:
  TWorkerZygote() = default;
  // Ends the server (its forked workers go on).
  ~TWorkerZygote();
  TWorkerZygote(const TWorkerZygote&) = delete;
  TWorkerZygote& operator=(const TWorkerZygote&) = delete;

  // A worker for the libraries of ALibraryPath: forked by the server once it is ready, else
  // started as a program (SpawnWorker). The server is started at the first call, and again when
  // it died or when the libraries' folder or the workers' environment changed. Raises when no
  // worker can be started.
  TWorkerProcess Spawn(const TPathFileName& ALibraryPath);
  // The server's process id; -1 when none runs.
  pid_t Pid() const { return FPid; }
  // Whether the server runs and has told it is ready to fork (its libraries are loaded); a server
  // that ended before is ended here.
  bool Ready();

 private:
  void Start(const TPathFileName& ALibraryPath);
  // A worker forked by the server; Pid -1 when it cannot fork one (then it is ended).
  TWorkerProcess Fork();
  // Ends the server and reaps it.
  void End();

  pid_t FPid = -1;
  int FSocket = -1;
  bool FReady = false;
  bool FUsable = true;  // false once a server could not fork: the workers are started then
  std::string FKey;     // the libraries' folder and the environment it was started with
};
