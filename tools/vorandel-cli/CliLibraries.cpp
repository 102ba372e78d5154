// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up check every command shares: the FFmpeg libraries of the program's folder.
#include "CliLibraries.h"

#include "CliUsage.h"
#include "RowStatus.h"

void ReportMissingLibraries(const std::string& ALoaderMsg) {
  CliError() << ALoaderMsg << "\n";
  CliError() << cLibrariesMissingMessage << "\n";
}
