// SPDX-License-Identifier: GPL-3.0-or-later
// Stop requests by signal.
#include "StopSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

constexpr int cStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Read by any thread, written by the handler: a lock-free atomic is safe in both.
std::atomic<int> FirstSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
int SignalPipe[2] = {-1, -1};

// Only async-signal-safe work: a flag and a write into a non-blocking pipe.
void OnStopSignal(int ASignal) {
  const int savedErrno = errno;
  int none = 0;
  FirstSignal.compare_exchange_strong(none, ASignal);
  const char byte = static_cast<char>(ASignal);
  [[maybe_unused]] const ssize_t written = ::write(SignalPipe[1], &byte, 1);
  errno = savedErrno;
}

}  // namespace

void InstallStopSignals() {
  if (SignalPipe[0] >= 0) return;
  if (::pipe2(SignalPipe, O_NONBLOCK | O_CLOEXEC) != 0) SignalPipe[0] = SignalPipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  action.sa_flags = SA_RESTART;
  ::sigemptyset(&action.sa_mask);
  sigset_t stops;
  ::sigemptyset(&stops);
  for (int signal : cStopSignals) {
    ::sigaction(signal, &action, nullptr);
    ::sigaddset(&stops, signal);
  }
  ::pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
}

int StopSignal() {
  return FirstSignal;
}

int StopSignalFile() {
  return SignalPipe[0];
}

void DrainStopSignalFile() {
  char bytes[64];
  if (SignalPipe[0] < 0) return;
  while (::read(SignalPipe[0], bytes, sizeof bytes) > 0) {
  }
}
