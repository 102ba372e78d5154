// SPDX-License-Identifier: GPL-3.0-or-later
// The fork server of conversion workers, seen from the program.
#include "WorkerZygote.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

#include "MainThread.h"
#include "ZygoteWire.h"

namespace {

// How long a fork may take before the server counts as hung.
constexpr int cForkTimeMs = 10000;

// Waits up to ATimeMs for ASocket to be readable: true when it is (or closed).
bool Readable(int ASocket, int ATimeMs) {
  pollfd entry{ASocket, POLLIN, 0};
  int result;
  do {
    result = ::poll(&entry, 1, ATimeMs);
  } while (result < 0 && errno == EINTR);
  return result > 0;
}

}  // namespace

TWorkerZygote::~TWorkerZygote() {
  FWait->Alive = false;
  End();
}

std::string TWorkerZygote::KeyOf(const TPathFileName& ALibraryPath) {
  std::string key = ALibraryPath;
  for (const std::string& entry : WorkerEnvironment()) key += '\0' + entry;
  return key;
}

void TWorkerZygote::Start(const TPathFileName& ALibraryPath) {
  const std::string key = KeyOf(ALibraryPath);
  if (FPid > 0 && key != FKey) End();
  if (!FUsable || FPid > 0) return;
  try {
    FReady = false;
    FPid = SpawnWorkerProgram({cZygoteArgument, ALibraryPath}, FSocket);
    FKey = key;
  } catch (const std::exception&) {
    // The workers are started as programs, which raise with the reason when they cannot.
    End();
  }
}

TWorkerProcess TWorkerZygote::Spawn(const TPathFileName& ALibraryPath) {
  Start(ALibraryPath);
  // A server still loading its libraries would keep this row waiting: it is started instead.
  if (FUsable && Ready()) {
    TWorkerProcess worker = Fork();
    if (worker.Pid > 0) return worker;
  }
  return SpawnWorker();
}

bool TWorkerZygote::Ready() {
  if (FReady || FPid < 0) return FReady;
  if (!Readable(FSocket, 0)) return false;
  char byte = 0;
  ssize_t count;
  do {
    count = ::recv(FSocket, &byte, 1, 0);
  } while (count < 0 && errno == EINTR);
  FReady = count == 1 && byte == cZygoteReady;
  if (!FReady)
    End();
  else if (FWait->Armed)
    // The watcher may have missed the byte this thread took.
    Settle(FWait);
  return FReady;
}

bool TWorkerZygote::Loading(const TPathFileName& ALibraryPath) {
  return FPid > 0 && KeyOf(ALibraryPath) == FKey && !Ready();
}

void TWorkerZygote::Settle(const std::shared_ptr<TWait>& AWait) {
  PostToMainThread([AWait] {
    if (!AWait->Alive || !AWait->Armed) return;
    AWait->Armed = false;
    const std::function<void()> settled = std::move(AWait->Settled);
    AWait->Settled = nullptr;
    if (settled) settled();
  });
}

void TWorkerZygote::CancelWait() {
  FWait->Armed = false;
  FWait->Settled = nullptr;
}

void TWorkerZygote::AwaitReady(std::chrono::milliseconds ABound, std::function<void()> ASettled) {
  FWait->Settled = std::move(ASettled);
  if (FWait->Armed) return;
  FWait->Armed = true;
  if (FPid < 0 || FReady) {
    Settle(FWait);
    return;
  }
  // The watcher of an earlier wait of this server ended when its bound passed.
  if (FWatcher.joinable()) FWatcher.join();
  FWatcher = std::thread([socket = FSocket, ABound, wait = FWait] {
    // Ready, ended (the socket closes), or the bound passed: the main thread looks which.
    Readable(socket, static_cast<int>(ABound.count()));
    Settle(wait);
  });
}

TWorkerProcess TWorkerZygote::Fork() {
  TWorkerProcess worker;
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return worker;
  worker.Channel = std::make_unique<TWorkerChannel>(ends[0]);
  const bool sent = SendZygoteRequest(FSocket, ends[1]);
  ::close(ends[1]);
  std::int32_t answer = 0;
  std::size_t got = 0;
  while (sent && got < sizeof answer && Readable(FSocket, cForkTimeMs)) {
    const ssize_t count =
        ::recv(FSocket, reinterpret_cast<char*>(&answer) + got, sizeof answer - got, 0);
    if (count <= 0 && !(count < 0 && errno == EINTR)) break;
    if (count > 0) got += static_cast<std::size_t>(count);
  }
  if (got == sizeof answer && answer > 0) {
    worker.Pid = answer;
    return worker;
  }
  // A server that is gone is started again for the next row; one that cannot fork (something
  // in it started a thread) is not: the workers are started then.
  if (got == sizeof answer && answer == -EAGAIN) FUsable = false;
  End();
  worker.Pid = -1;
  worker.Channel.reset();
  return worker;
}

void TWorkerZygote::End() {
  if (FWatcher.joinable()) {
    // Its poll ends with the socket's reading side; the wait settles.
    ::shutdown(FSocket, SHUT_RD);
    FWatcher.join();
  }
  if (FSocket >= 0) ::close(FSocket);
  FSocket = -1;
  if (FPid > 0) {
    ::kill(FPid, SIGKILL);
    int status;
    while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  FPid = -1;
  FReady = false;
}
