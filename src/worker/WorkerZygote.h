// SPDX-License-Identifier: GPL-3.0-or-later
// The fork server of conversion workers, seen from the program: one long-lived worker process
// ("vorandel-worker --zygote") that has loaded the libraries once and, single-threaded, forks one
// worker per request, so that a row does not wait for a process to start and load its libraries.
// Each forked worker is this program's own child (the server forks it as its sibling), so that
// the program reaps it, learns its wait status and ends it by its pid exactly as a started
// worker; it ends with this program, and a server's death costs no worker. The program's end of
// the worker's socket pair goes with the request, its pid comes back. A batch starts the server
// ahead of its rows, and a row that comes while it loads its libraries waits for it
// (AwaitReady) rather than start a worker that loads them too, beside it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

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

  // Starts the server for the libraries of ALibraryPath and the workers' environment, unless one
  // runs for them already (one for another folder or environment is ended first) or a server
  // could not fork. A server that cannot start is no failure: the workers are started then.
  void Start(const TPathFileName& ALibraryPath);
  // A worker for the libraries of ALibraryPath: forked by the server once it is ready, else
  // started as a program (SpawnWorker). The server is started (Start) when none runs for them.
  // Raises when no worker can be started.
  TWorkerProcess Spawn(const TPathFileName& ALibraryPath);
  // The server's process id; -1 when none runs.
  pid_t Pid() const { return FPid; }
  // Whether the server runs and has told it is ready to fork (its libraries are loaded); a server
  // that ended before is ended here.
  bool Ready();
  // Whether a server for ALibraryPath and the workers' environment runs and still loads its
  // libraries: a worker asked for now would be started beside it.
  bool Loading(const TPathFileName& ALibraryPath);
  // ASettled runs once on the main thread when the server has told it is ready, has ended, or
  // ABound has passed, whichever comes first; a later call before then replaces it. The main
  // thread does not wait meanwhile.
  void AwaitReady(std::chrono::milliseconds ABound, std::function<void()> ASettled);
  // The callback of AwaitReady does not run any more (its owner goes).
  void CancelWait();

 private:
  // What the main thread's call of a wait that settled finds: nothing once the server is gone.
  struct TWait {
    bool Alive = true;  // main thread
    bool Armed = false;
    std::function<void()> Settled;
  };
  // The key of a server: the libraries' folder and the environment it starts with.
  static std::string KeyOf(const TPathFileName& ALibraryPath);
  // Posts the call that runs AWait's settled callback, once.
  static void Settle(const std::shared_ptr<TWait>& AWait);
  // A worker forked by the server; Pid -1 when it cannot fork one (then it is ended).
  TWorkerProcess Fork();
  // Ends the server and reaps it; a wait for it settles.
  void End();

  pid_t FPid = -1;
  int FSocket = -1;
  bool FReady = false;
  bool FUsable = true;  // false once a server could not fork: the workers are started then
  std::string FKey;     // the libraries' folder and the environment it was started with
  std::shared_ptr<TWait> FWait = std::make_shared<TWait>();
  std::thread FWatcher;  // waits for the server's ready byte for AwaitReady
};
