// SPDX-License-Identifier: GPL-3.0-or-later
// The names handed to the libraries: a name the user gave for a file is always that file.
#pragma once

#include <string>

#include "FileSystem.h"

// The library URL of a name, in UTF-8, for reading or (AWrite) writing:
// - a "unicode:" name unchanged (our own I/O serves it);
// - a name the format opens itself unchanged (AFormatOpensName: a format without a file, such
//   as a device or the "lavfi" graph);
// - an existing file or an absolute local path as a "file:" URL, so that "concat:x" or
//   "wide:clip.mp4" chosen for a file is never taken for a protocol;
// - an address of a protocol the libraries have for that way ("pipe:1", "udp://...", "file:x")
//   unchanged;
// - anything else as a "file:" URL: a file that is not there yet, such as a new output.
std::string LibraryURL(const TPathFileName& AName, bool AWrite = false,
                       bool AFormatOpensName = false);

// The local file a library URL reads or writes: the name after "file:", the file of a
// "unicode:" URL, as bytes (UTF-8 or not); empty for the addresses of other protocols.
TPathFileName LocalFileOfURL(const std::string& AURL);

// Whether the name is an absolute local path ("/..." on Linux; "X:\", "X:/" or "\\" on Windows).
bool IsAbsoluteLocalPath(const std::string& AName);
