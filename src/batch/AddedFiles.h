// SPDX-License-Identifier: GPL-3.0-or-later
// The files a batch adds for the paths it is given (the window's Add Folder, a drop, its command
// line; the command line's inputs): files as they are, and the media files inside folders, each
// with the folder below the added one it was found in, so that the output may keep the tree.
#pragma once

#include <string>
#include <vector>

#include "FileSystem.h"

// Whether the name ends in an extension of the open dialog's media filters (any case).
bool IsMediaFileName(const TPathFileName& AFileName);

// A file to add and the folder it was found in, relative to the folder that was added ("a/b"):
// empty for a file given as itself or lying in the added folder itself.
struct TAddedFile {
  TPathFileName File;
  TPathFileName SubFolder;
  friend bool operator==(const TAddedFile&, const TAddedFile&) = default;
};

// The files to add for the paths, in their order: a file is taken as it is (the probe decides
// whether it can be read); a folder gives the media files inside it and inside its subfolders, in
// name order; anything else is skipped.
std::vector<TAddedFile> AddedMediaFiles(const std::vector<TPathFileName>& APaths);
