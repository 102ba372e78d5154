// Writing a whole output file safely: never over an existing file unless asked, never a partial
// file under the final name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FileSystem.h"

// Whether the two names refer to one file on disk (through links, "..", "//"); false when either
// does not exist.
bool SameFile(const TPathFileName& AFirst, const TPathFileName& ASecond);

// Writes ABytes into a temporary file next to AFileName (".NAME.XXXXXX") and puts it in place in
// one step. Without AOverwrite an existing name, a dangling link included, is refused; with it,
// the name itself is replaced, never the target of a link there. False with a message naming the
// file in AError; no temporary file is left.
bool WriteFileSafely(const TPathFileName& AFileName, const std::vector<std::uint8_t>& ABytes,
                     bool AOverwrite, std::string& AError);
