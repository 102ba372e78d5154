// SPDX-License-Identifier: GPL-3.0-or-later
// The window program's command line: files to add at start-up, or a request for help or the
// version.
#pragma once

#include <string>
#include <vector>

#include "FileSystem.h"

enum TStartupAction { saRun, saHelp, saVersion, saError };

struct TStartupArgs {
  TStartupAction Action = saRun;
  std::vector<TPathFileName> Files;  // saRun: absolute names in the order given
  std::string Error;                 // saError: the argument that is not understood
};

// AArgs are the arguments without the program's name, as the program gets them: read before the
// application object exists, so that help, version and errors need no display. Qt's own options
// (-platform NAME, -style NAME, -display NAME, ...) are left to it with their values. "-h" or
// "--help" asks for help, even among other arguments; otherwise "--version" asks for the version;
// otherwise any other argument that starts with "-" (and is not "-" alone) is an error. "--" ends
// the options: every argument after it is a file. A relative file name is taken below
// ACurrentFolder.
TStartupArgs ParseStartupArgs(const std::vector<std::string>& AArgs,
                              const TPathFileName& ACurrentFolder);

// What "vorandel --help" prints; AHelpFile is where the program's help is.
std::string StartupUsage(const TPathFileName& AHelpFile);
// What "vorandel --version" prints.
std::string StartupVersion();
// What an argument error prints before the program ends with cExitUsage.
std::string StartupError(const TStartupArgs& AArgs);

constexpr int cExitUsage = 2;
