// Writing a whole file so that its name never holds a partly written file.
#pragma once

#include <string_view>

#include "FileSystem.h"

// Writes AData into a new temporary file in the folder of AFileName, flushes it to the disk and
// renames it over AFileName, which therefore holds either its old contents or all of AData. The
// file gets APermissions less the process's umask. False, with nothing changed, when the folder
// cannot be written or the rename fails.
bool ReplaceFileContents(const TPathFileName& AFileName, std::string_view AData,
                         unsigned APermissions = 0666);
