// SPDX-License-Identifier: GPL-3.0-or-later
// The batch controller's texts and the numbers it shows while a list row converts.
#include "BatchRules.h"

#include <cmath>

std::string MissingOutputFolderMessage(const std::string& AFolderText) {
  return "The output folder \"" + AFolderText +
         "\"\n\rdoes not exist or has been deleted!\n\rPlease choose a new output folder.";
}

std::string FileSizePanelText(std::int64_t ABytes) {
  // nearbyint rounds in the current mode, which the program keeps at round-to-nearest-even.
  const double megabytes = std::nearbyint(static_cast<double>(ABytes) / 1000000.0);
  return "File Size : " + std::to_string(static_cast<std::int64_t>(megabytes)) + " MBytes";
}

std::string FramesCellText(int AFrameNumber) {
  return AFrameNumber == -1 ? std::string(" ") : std::to_string(AFrameNumber);
}
