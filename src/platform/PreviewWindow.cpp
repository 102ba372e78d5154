// SPDX-License-Identifier: GPL-3.0-or-later
// The process-wide installed TPreviewWindows.
#include "PreviewWindow.h"

#include <atomic>

namespace {
std::atomic<TPreviewWindows*> GPreviewWindows{nullptr};
}  // namespace

void SetPreviewWindows(TPreviewWindows* AWindows) {
  GPreviewWindows = AWindows;
}

TPreviewWindows* PreviewWindows() {
  return GPreviewWindows;
}
