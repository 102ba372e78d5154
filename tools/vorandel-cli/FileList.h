// SPDX-License-Identifier: GPL-3.0-or-later
// A list of file names in a file ("--files-from FILE"): one per line, or ended by NUL bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The names of a list of files: one per line (or, with ANul, ended by NUL bytes); the last one
// needs no end; empty names are passed over.
std::vector<std::string> SplitFileList(std::string_view AText, bool ANul);

// Adds the names in the file AName ("-": standard input) to ANames; false with the reason in
// AError when it cannot be read.
bool ReadFileList(const std::string& AName, bool ANul, std::vector<std::string>& ANames,
                  std::string& AError);
