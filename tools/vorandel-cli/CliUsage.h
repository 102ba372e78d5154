// SPDX-License-Identifier: GPL-3.0-or-later
// What vorandel-cli prints when a command line does not fit, and for a request for help.
#pragma once

#include <string>

// Prints the reason and the hint to the help ("Try 'vorandel-cli convert --help'.", without a
// command "Try 'vorandel-cli --help'.") on standard error; returns ExitUsage.
int UsageError(const std::string& AReason, const std::string& ACommand = "");

// Prints the help text on standard output; returns ExitOK.
int PrintHelp(const std::string& AText);
