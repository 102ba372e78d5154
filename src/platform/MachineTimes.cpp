// SPDX-License-Identifier: GPL-3.0-or-later
// The machine's CPU times from /proc/stat.
#include "MachineTimes.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>

TMachineTimes ParseMachineTimes(const std::string& ALine, double ATicksPerSecond) {
  // The whole machine's line, not one core's ("cpu0 ...").
  if (ALine.rfind("cpu ", 0) != 0) return {};
  unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0,
                     steal = 0;
  // Kernels that report fewer than eight columns leave the missing counters at 0. At least user,
  // nice, system and idle are required, and a tick rate of 0 or less, such as sysconf's -1 on
  // failure, also leaves the times unknown.
  const int fields = std::sscanf(ALine.c_str(), "cpu %llu %llu %llu %llu %llu %llu %llu %llu",
                                 &user, &nice, &system, &idle, &iowait, &irq, &softirq, &steal);
  if (fields < 4 || ATicksPerSecond <= 0) return {};
  TMachineTimes times;
  // Iowait counts as idle. With 100 ticks per second, user 500, system 200 and idle 1000 give Busy
  // 7 s and Idle 10 s.
  times.Busy = static_cast<double>(user + nice + system + irq + softirq + steal) / ATicksPerSecond;
  times.Idle = static_cast<double>(idle + iowait) / ATicksPerSecond;
  times.Known = true;
  return times;
}

namespace {

double OwnSeconds() {
  timespec own{};
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &own) != 0) return 0;
  return static_cast<double>(own.tv_sec) + static_cast<double>(own.tv_nsec) / 1e9;
}

}  // namespace

TMachineTimes MachineTimes() {
  TMachineTimes times;
  // Only the first line is read, which holds the machine's total. When the file cannot be read,
  // Known stays false, but Own is still filled in.
  if (std::FILE* file = std::fopen("/proc/stat", "r")) {
    char line[256] = {};
    if (std::fgets(line, sizeof line, file))
      times = ParseMachineTimes(line, static_cast<double>(sysconf(_SC_CLK_TCK)));
    std::fclose(file);
  }
  times.Own = OwnSeconds();
  return times;
}
