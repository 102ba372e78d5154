// SPDX-License-Identifier: GPL-3.0-or-later
// The lock of every job's post-hook set.
#include "hooks/PostHooks.h"

std::mutex& PreviewLock() {
  static std::mutex lock;
  return lock;
}
