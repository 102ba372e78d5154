// SPDX-License-Identifier: GPL-3.0-or-later
// printf-style formatting into std::string.
#include "TextFormat.h"

#include <cstdio>

// Formats first into a 512-byte stack buffer using a copy of AArgs, so AArgs is still unread; only
// a result of 512 bytes or more costs a heap string and a second pass.
std::string FormatV(const char* AFormat, va_list AArgs) {
  char small[512];
  va_list copy;
  va_copy(copy, AArgs);
  int n = std::vsnprintf(small, sizeof small, AFormat, copy);
  va_end(copy);
  if (n < 0) return std::string();
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  // The extra byte takes vsnprintf's terminating NUL, which the resize below drops again.
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), AFormat, AArgs);
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string Format(const char* AFormat, ...) {
  va_list args;
  va_start(args, AFormat);
  std::string out = FormatV(AFormat, args);
  va_end(args);
  return out;
}
