// SPDX-License-Identifier: GPL-3.0-or-later
// Programs started beside this one (the desktop's opener), watched for how they end without
// waiting for them.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Starts AProgram, looked up in PATH, with AArguments (bytes, passed as they are) and standard
// input from /dev/null; its signals as a new program has them. The child's process id, or -1 when
// it cannot be started (no such program, ...).
pid_t StartChild(const std::string& AProgram, const std::vector<std::string>& AArguments);

enum TChildState {
  csRunning,
  csSucceeded,  // exited with 0, or ended unseen (no longer a child to ask)
  csFailed,     // exited with another status, or ended by a signal
};

// Whether the child has ended and how, without waiting for it; an ended child is collected, so
// ask until the answer is not csRunning, then no more.
TChildState PollChild(pid_t AChild);
