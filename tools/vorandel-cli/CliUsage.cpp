// SPDX-License-Identifier: GPL-3.0-or-later
// What vorandel-cli prints when a command line does not fit, and for a request for help.
#include "CliUsage.h"

#include <iostream>

#include "Commands.h"

int UsageError(const std::string& AReason, const std::string& ACommand) {
  std::cerr << AReason << "\nTry 'vorandel-cli " << (ACommand.empty() ? "" : ACommand + " ")
            << "--help'.\n";
  return ExitUsage;
}

int PrintHelp(const std::string& AText) {
  std::cout << AText << std::flush;
  return ExitOK;
}
