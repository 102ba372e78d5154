// SPDX-License-Identifier: GPL-3.0-or-later
// What vorandel-cli prints when a command line does not fit, for a request for help, and before
// each error message.
#include "CliUsage.h"

#include <iostream>

#include "Commands.h"

std::ostream& CliError() {
  return std::cerr << "vorandel-cli: ";
}

int UsageError(const std::string& AReason, const std::string& ACommand) {
  CliError() << AReason << "\nTry 'vorandel-cli " << (ACommand.empty() ? "" : ACommand + " ")
             << "--help'.\n";
  return ExitUsage;
}

int PrintHelp(const std::string& AText) {
  std::cout << AText;
  return ExitOK;
}
