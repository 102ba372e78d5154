// SPDX-License-Identifier: GPL-3.0-or-later
// The end of a program's standard output: a write that failed is told, not lost.
#include "StandardOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

int CloseStandardOutput(const char* AProgram, int AStatus) {
  errno = 0;
  std::cout.flush();
  const bool streamFailed = !std::cout;
  int error = errno;
  // std::cout writes through stdout's buffer, whose failure shows when it is flushed.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    error = errno != 0 ? errno : error;
  } else if (!streamFailed) {
    return AStatus;
  }
  std::cerr << AProgram << ": write error";
  if (error != 0) std::cerr << ": " << std::strerror(error);
  std::cerr << "\n";
  return AStatus == 0 ? 1 : AStatus;
}
