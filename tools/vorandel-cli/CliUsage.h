// SPDX-License-Identifier: GPL-3.0-or-later
// What vorandel-cli prints when a command line does not fit, for a request for help, and before
// each error message.
#pragma once

#include <ostream>
#include <string>

// Standard error after the program's name: each error message starts "vorandel-cli: ".
std::ostream& CliError();

// Prints the reason (after "vorandel-cli: ") and the hint to the help ("Try 'vorandel-cli convert
// --help'.", without a command "Try 'vorandel-cli --help'.") on standard error; returns ExitUsage.
int UsageError(const std::string& AReason, const std::string& ACommand = "");

// Prints the help text on standard output; returns ExitOK.
int PrintHelp(const std::string& AText);
