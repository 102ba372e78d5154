// SPDX-License-Identifier: GPL-3.0-or-later
// The CPU time the whole machine has spent, busy and idle, over all its cores, and this process's
// share of it.
#pragma once

#include <string>

struct TMachineTimes {
  double Busy = 0;  // seconds, summed over the cores
  double Idle = 0;  // seconds idle or waiting for I/O, summed over the cores
  bool Known = false;
  double Own = 0;  // seconds this process has spent, summed over its threads
};

// From the kernel's counters (/proc/stat; unknown where they cannot be read) and the process's
// CPU clock.
TMachineTimes MachineTimes();
// The counters' first line ("cpu user nice system idle iowait irq softirq steal ..."), in
// clock ticks of ATicksPerSecond.
TMachineTimes ParseMachineTimes(const std::string& ALine, double ATicksPerSecond);
