// SPDX-License-Identifier: GPL-3.0-or-later
// The names handed to the libraries: a name the user gave for a file is always that file.
#pragma once

#include <string>

#include "FileSystem.h"

// The library URL of a name, in UTF-8, for reading or (AWrite) writing:
// - a "unicode:" name unchanged (our own I/O serves it);
// - a FIFO, character device or socket as a "unicode:" URL: our own I/O waits for it in slices
//   that see a stop, where the libraries' own would block;
// - a name the format opens itself unchanged (AFormatOpensName: a format without a file, such
//   as a device or the "lavfi" graph);
// - an existing file or an absolute local path as a "file:" URL, so that "concat:x" or
//   "wide:clip.mp4" chosen for a file is never taken for a protocol;
// - an address of a protocol the libraries have for that way ("pipe:1", "udp://...", "file:x")
//   unchanged;
// - anything else as a "file:" URL: a file that is not there yet, such as a new output.
std::string LibraryURL(const TPathFileName& AName, bool AWrite = false,
                       bool AFormatOpensName = false);

// A FIFO, a character device or a socket (or a link to one): its bytes come once, and opening or
// reading it may wait for another program, which only our own I/O does with the stop in view.
bool IsStreamFile(const TPathFileName& AName);

// The protocol of a library URL for writing (as LibraryURL gives it) when the safe output path
// does not let it write: any but the streams and network protocols, which write no local file
// ("pipe:", "udp:", "http:", ...). A protocol that opens further names itself ("md5:", "tee:",
// "crypto:") would write files past the output rules. Empty for a local file ("file:",
// "unicode:") and the protocols allowed.
std::string RefusedWriteProtocol(const std::string& AURL);

// The local file a library URL reads or writes: the name after "file:", the file of a
// "unicode:" URL, as bytes (UTF-8 or not); empty for the addresses of other protocols.
TPathFileName LocalFileOfURL(const std::string& AURL);

// Whether the name is an absolute local path ("/..." on Linux; "X:\", "X:/" or "\\" on Windows).
bool IsAbsoluteLocalPath(const std::string& AName);
