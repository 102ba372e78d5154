// SPDX-License-Identifier: GPL-3.0-or-later
// A running worker seen from the program: its process, its channel, and a thread that reads the
// channel, hands each message to the main thread and, as the watchdog, ends a worker that has
// sent nothing for too long (the time it is paused does not count). Once the process is gone
// (reaped), the main thread learns how it ended.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "WorkerMessages.h"
#include "WorkerProcess.h"

class TWorkerZygote;

// How long a worker asked to stop may send nothing before it is ended.
inline constexpr std::chrono::seconds cStopGrace{10};

// How long a worker may send nothing before the watchdog ends it: 60 s, longer than any pause
// of the engine; VORANDEL_WORKER_WATCHDOG_MS sets another time.
std::chrono::milliseconds WorkerWatchdogTime();
// Workers are sandboxed unless VORANDEL_NO_SANDBOX=1.
bool WorkerSandboxWanted();
// The program's settings for a worker: its libraries' folder, its log level, the encoder's
// settings.
TWorkerSetup WorkerSetupOf(const class TCustomEncoder& AEncoder, bool ASandbox);
// Logs how the workers are confined, once per program: a worker without any sandbox, or with a
// part of it missing.
void NoteSandbox(const TSandboxReport& AReport);
// Logs a line a worker sent as the program's own.
void LogWorkerLine(const TFrame& AFrame);

// How a worker ended.
struct TWorkerExit {
  int WaitStatus = 0;
  bool Hung = false;        // the watchdog ended it
  bool Unreadable = false;  // it sent something that is no message; it was ended
};

// Why a worker ended before its answer, for the process named AName ("conversion", "probe",
// "preview"): "The probe process ended unexpectedly (signal 11, …)", "The probe stopped
// responding", "The probe process sent what cannot be read".
std::string WorkerEndReason(const std::string& AName, const TWorkerExit& AExit);

// Where a link hands on the worker's messages and its end: on the main thread, or at once on its
// reader thread (for a link used from a thread that is not the main one; its callbacks must be
// safe there and stay valid until the link is freed).
enum TLinkDelivery { ldMainThread, ldReaderThread };

class TWorkerLink {
 public:
  using TOnMessage = std::function<void(const TFrame& AFrame)>;
  using TOnExit = std::function<void(const TWorkerExit& AExit)>;

  // Starts a worker and sends it ASetup. Each message reaches AOnMessage on the main thread, in
  // order (ADelivery: on the reader thread instead); AOnExit follows the last one, once the
  // process is gone. A worker comes from AZygote where given. Raises when the worker cannot be
  // started.
  TWorkerLink(const TWorkerSetup& ASetup, std::chrono::milliseconds AWatchdog,
              TOnMessage AOnMessage, TOnExit AOnExit, TLinkDelivery ADelivery = ldMainThread,
              TWorkerZygote* AZygote = nullptr);
  // Ends a worker still running; what it sent since is not handed on.
  ~TWorkerLink();
  TWorkerLink(const TWorkerLink&) = delete;
  TWorkerLink& operator=(const TWorkerLink&) = delete;

  void Send(const std::string& AFrame) { FProcess.Channel->Send(AFrame); }
  // While paused the watchdog waits.
  void SetPaused(bool APaused) { FState->Paused = APaused; }
  // The worker was asked to stop: it is ended when it has sent nothing for cStopGrace (or the
  // watchdog's time, when shorter), so that a stop never waits for the watchdog.
  void SetStopping() { FState->Stopping = true; }
  pid_t Pid() const { return FProcess.Pid; }

 private:
  struct TState {
    TOnMessage OnMessage;
    TOnExit OnExit;
    bool Alive = true;  // main thread: the link still takes the messages
    std::atomic<bool> Paused{false};
    std::atomic<bool> Stopping{false};
  };
  void Read(std::chrono::milliseconds AWatchdog);
  // Runs ACall where the link's delivery says.
  void Deliver(std::function<void()> ACall);
  // Reaps the process (AOptions of waitpid): true once it is gone, its status in AStatus.
  bool Reap(int AOptions, int& AStatus);

  TWorkerProcess FProcess;
  TLinkDelivery FDelivery;
  std::shared_ptr<TState> FState;
  std::mutex FReapLock;
  bool FReaped = false;  // under FReapLock
  std::thread FReader;
};
