// SPDX-License-Identifier: GPL-3.0-or-later
// The folders among "convert --preset"'s inputs: each gives the media files inside it and its
// subfolders, and with --keep-tree each such file's output goes below the output folder into the
// folder the file was found in below the named one.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "PresetConvertArgs.h"

// Replaces each input that is a folder by its media files (AddedMediaFiles), in place; names each
// such folder without one in AEmpty. Returns each input's folder below the folder it came from
// ("" for an input named as a file), by input.
std::map<std::string, std::string> ExpandInputFolders(TPresetConvertArgs& AArgs,
                                                      std::vector<std::string>& AEmpty);
