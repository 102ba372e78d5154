// SPDX-License-Identifier: GPL-3.0-or-later
// A running worker's channel, its watchdog and its end.
#include "WorkerLink.h"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "FFEncode.h"
#include "FFLog.h"
#include "MainThread.h"
#include "WorkerZygote.h"

namespace {

using namespace std::chrono;
// How often the reader looks at the pause and the watchdog while the channel is quiet.
constexpr milliseconds cSlice{200};

}  // namespace

// Reads a count of milliseconds. No value, or one that atol reads as zero or less, gives 60 s:
// "1500" gives 1.5 s, while "abc" or "-5" gives 60 s.
milliseconds WorkerWatchdogTime() {
  const char* value = std::getenv("VORANDEL_WORKER_WATCHDOG_MS");
  const long milliseconds = value != nullptr ? std::atol(value) : 0;
  return milliseconds > 0 ? std::chrono::milliseconds(milliseconds) : seconds(60);
}

// Only the exact text "1" turns the sandbox off; "0", "true" or an empty value keep it on.
bool WorkerSandboxWanted() {
  const char* value = std::getenv("VORANDEL_NO_SANDBOX");
  return value == nullptr || std::strcmp(value, "1") != 0;
}

TWorkerSetup WorkerSetupOf(const TCustomEncoder& AEncoder, bool ASandbox) {
  TWorkerSetup setup;
  setup.LibraryPath = FFLoader().LibraryPath();
  setup.LogLevel = GetLogger().LogLevel();
  setup.ProgressInterval = AEncoder.ProgressInterval();
  setup.ReadTimeout = AEncoder.ReadTimeout();
  setup.HaltOnInvalidOption = AEncoder.HaltOnInvalidOption();
  setup.Verbose = AEncoder.Verbose();
  setup.Sandbox = ASandbox;
  return setup;
}

// Only a report with a problem uses up the once flag, so reports of a full sandbox never keep a
// later problem from being logged.
void NoteSandbox(const TSandboxReport& AReport) {
  static std::once_flag noted;
  if (AReport.Problem.empty()) return;
  std::call_once(noted, [&AReport] {
    // A worker with neither Landlock nor seccomp is a warning; one with either, but with a problem
    // named, is only information.
    if (!AReport.Confined())
      GetLogger().Log(nullptr, llWarning,
                      "Worker processes run without a sandbox: " + AReport.Problem);
    else
      GetLogger().Log(nullptr, llInfo,
                      "Worker processes run with a part of their sandbox: " + AReport.Problem);
  });
}

// A payload that does not read as a log line is dropped without a word.
void LogWorkerLine(const TFrame& AFrame) {
  if (const auto line = FromWireBytes<TWorkerLogLine>(AFrame.Payload))
    GetLogger().Log(nullptr, line->Level, line->Text);
}

std::string WorkerEndReason(const std::string& AName, const TWorkerExit& AExit) {
  // A hang is told before an unreadable message, and only then the wait status.
  if (AExit.Hung) return "The " + AName + " stopped responding";
  if (AExit.Unreadable) return "The " + AName + " process sent what cannot be read";
  return "The " + AName + " process ended unexpectedly (" + WorkerEndText(AExit.WaitStatus) + ")";
}

// The process is spawned in the member initializers, so a failed start raises before any thread
// exists. The setup frame goes out before the reader starts, and the reader starts last, once
// every member it uses is set.
TWorkerLink::TWorkerLink(const TWorkerSetup& ASetup, milliseconds AWatchdog, TOnMessage AOnMessage,
                         TOnExit AOnExit, TLinkDelivery ADelivery, TWorkerZygote* AZygote)
    : FProcess(AZygote != nullptr ? AZygote->Spawn(ASetup.LibraryPath) : SpawnWorker()),
      FDelivery(ADelivery),
      FState(std::make_shared<TState>()) {
  FState->OnMessage = std::move(AOnMessage);
  FState->OnExit = std::move(AOnExit);
  Send(MessageFrame(wmSetup, ASetup));
  FReader = std::thread([this, AWatchdog] { Read(AWatchdog); });
}

TWorkerLink::~TWorkerLink() {
  // Set before the kill, so that calls already posted to the main thread hand nothing on when they
  // run.
  FState->Alive = false;
  if (!FReader.joinable()) return;
  {
    // Once reaped, its id may be another process's.
    std::lock_guard lock(FReapLock);
    if (!FReaped) ::kill(FProcess.Pid, SIGKILL);
  }
  // After the kill the channel closes, so the reader leaves its loop, reaps the process and ends,
  // and the join returns.
  FReader.join();
}

bool TWorkerLink::Reap(int AOptions, int& AStatus) {
  // The lock keeps the destructor's kill from landing between this reap and a reuse of the id.
  std::lock_guard lock(FReapLock);
  pid_t result;
  // Retried when a signal interrupts it. With WNOHANG a process still running gives 0, so FReaped
  // stays false.
  do {
    result = ::waitpid(FProcess.Pid, &AStatus, AOptions);
  } while (result < 0 && errno == EINTR);
  FReaped = result == FProcess.Pid;
  return FReaped;
}

void TWorkerLink::Read(milliseconds AWatchdog) {
  TWorkerExit exit;
  TFrame frame;
  auto lastHeard = steady_clock::now();
  bool open = true;
  while (open) {
    switch (FProcess.Channel->Receive(frame, cSlice)) {
      case rcFrame:
        lastHeard = steady_clock::now();
        // The frame is copied into the call and FState is shared, so a call run later on the main
        // thread touches neither this loop nor a freed link.
        Deliver([state = FState, frame] { state->OnMessage(frame); });
        break;
      case rcTimeout:
        // Paused time does not count: silence is measured from the last slice of the pause.
        if (FState->Paused) {
          lastHeard = steady_clock::now();
        } else if (steady_clock::now() - lastHeard >=
                   (FState->Stopping ? std::min<milliseconds>(AWatchdog, cStopGrace) : AWatchdog)) {
          // Once stopping, the limit is the shorter of the watchdog and cStopGrace: a 60 s
          // watchdog ends a stopping worker after 10 s of silence, a 5 s one after 5 s.
          exit.Hung = true;
          ::kill(FProcess.Pid, SIGKILL);
          open = false;
        }
        break;
      case rcBroken:
        // Nothing after a broken frame is read. The worker is killed, and its end tells
        // Unreadable.
        exit.Unreadable = true;
        ::kill(FProcess.Pid, SIGKILL);
        open = false;
        break;
      case rcClosed:
        open = false;
        break;
    }
  }
  // A worker that closed its channel ends at once; one that does not is ended after the
  // watchdog's time.
  const auto deadline = steady_clock::now() + AWatchdog;
  // Polls each millisecond for up to the watchdog's time; a worker killed above is reaped once its
  // death is seen.
  while (!Reap(WNOHANG, exit.WaitStatus) && steady_clock::now() < deadline)
    std::this_thread::sleep_for(milliseconds(1));
  // A blocking reap after SIGKILL, so the status comes from the ended process and no zombie is
  // left.
  if (!FReaped) {
    ::kill(FProcess.Pid, SIGKILL);
    Reap(0, exit.WaitStatus);
  }
  // The end goes through the same delivery as the messages, after the last of them.
  Deliver([state = FState, exit] { state->OnExit(exit); });
}

void TWorkerLink::Deliver(std::function<void()> ACall) {
  if (FDelivery == ldReaderThread) {
    // The link's owner keeps the callbacks valid until the reader has ended.
    ACall();
    return;
  }
  // Alive is checked on the main thread when the call runs, so a link freed after posting hands
  // nothing on. The shared state keeps the callbacks alive until then.
  PostToMainThread([state = FState, call = std::move(ACall)] {
    if (state->Alive) call();
  });
}
