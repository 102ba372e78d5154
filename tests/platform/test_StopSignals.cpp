// SPDX-License-Identifier: GPL-3.0-or-later
// Stop signals: caught from installation on, one pending before it too, noted once and
// announced through the pipe.
#include <gtest/gtest.h>
#include <poll.h>

#include <csignal>

#include "StopSignals.h"

namespace {

bool PipeReadable() {
  pollfd entry{StopSignalFile(), POLLIN, 0};
  return ::poll(&entry, 1, 0) == 1;
}

TEST(StopSignals, CaughtFromTheStartAndNotedOnce) {
  EXPECT_EQ(StopSignalFile(), -1);
  // A SIGHUP that came while blocked, before the program could act on it.
  sigset_t hangup;
  ::sigemptyset(&hangup);
  ::sigaddset(&hangup, SIGHUP);
  ::sigprocmask(SIG_BLOCK, &hangup, nullptr);
  ::raise(SIGHUP);
  InstallStopSignals();
  EXPECT_EQ(StopSignal(), SIGHUP);
  EXPECT_TRUE(PipeReadable());
  DrainStopSignalFile();
  EXPECT_FALSE(PipeReadable());
  // Later signals are announced too; the first one stays the one noted.
  ::raise(SIGTERM);
  ::raise(SIGINT);
  EXPECT_EQ(StopSignal(), SIGHUP);
  EXPECT_TRUE(PipeReadable());
  const int file = StopSignalFile();
  InstallStopSignals();
  EXPECT_EQ(StopSignalFile(), file);
  EXPECT_EQ(SignalExitStatus(SIGINT), 130);
  EXPECT_EQ(SignalExitStatus(SIGTERM), 143);
  EXPECT_EQ(SignalExitStatus(SIGHUP), 129);
}

}  // namespace
