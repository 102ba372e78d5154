// SPDX-License-Identifier: GPL-3.0-or-later
// The files a drop onto the file list adds: dropped files as they are, and the media files
// inside dropped folders.
#pragma once

#include <string>
#include <vector>

#include "FileSystem.h"

// Whether the name ends in an extension of the open dialog's media filters (any case).
bool IsMediaFileName(const TPathFileName& AFileName);

// The files to add for the dropped paths, in the order they were dropped: a file is taken as it
// is (the probe decides whether it can be read); a folder gives the media files inside it and
// inside its subfolders, in name order; anything else is skipped.
std::vector<TPathFileName> DroppedMediaFiles(const std::vector<TPathFileName>& APaths);
