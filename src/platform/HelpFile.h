// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program's help lives: the help file a program names next to itself, as installed.
#pragma once

#include <string_view>

#include "FileSystem.h"

// The HTML help that stands for a help file named next to the program (AHelpFileName, such as
// "help.chm"): a folder named after the file without its extension, with the page
// "index.html". An installed program (its folder is a "bin" folder) keeps that folder in the
// program's data folder beside "bin", <prefix>/share/vorandel/; a program that is not installed,
// such as one in its build folder, keeps it next to itself. Examples for "help.chm":
//   /usr/bin/            -> /usr/share/vorandel/help/index.html
//   /home/me/build/app/  -> /home/me/build/app/help/index.html
// Without a program folder the name is relative and the current folder resolves it.
TPathFileName HelpFileLocation(const TPathFileName& AProgramFolder, std::string_view AHelpFileName);
