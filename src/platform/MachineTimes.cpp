// SPDX-License-Identifier: GPL-3.0-or-later
// The machine's CPU times from /proc/stat.
#include "MachineTimes.h"

#include <unistd.h>

#include <cstdio>

TMachineTimes ParseMachineTimes(const std::string& ALine, double ATicksPerSecond) {
  // The whole machine's line, not one core's ("cpu0 ...").
  if (ALine.rfind("cpu ", 0) != 0) return {};
  unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0,
                     steal = 0;
  const int fields = std::sscanf(ALine.c_str(), "cpu %llu %llu %llu %llu %llu %llu %llu %llu",
                                 &user, &nice, &system, &idle, &iowait, &irq, &softirq, &steal);
  if (fields < 4 || ATicksPerSecond <= 0) return {};
  TMachineTimes times;
  times.Busy = static_cast<double>(user + nice + system + irq + softirq + steal) / ATicksPerSecond;
  times.Idle = static_cast<double>(idle + iowait) / ATicksPerSecond;
  times.Known = true;
  return times;
}

TMachineTimes MachineTimes() {
  std::FILE* file = std::fopen("/proc/stat", "r");
  if (!file) return {};
  char line[256] = {};
  const bool read = std::fgets(line, sizeof line, file) != nullptr;
  std::fclose(file);
  if (!read) return {};
  return ParseMachineTimes(line, static_cast<double>(sysconf(_SC_CLK_TCK)));
}
