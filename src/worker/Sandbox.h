// SPDX-License-Identifier: GPL-3.0-or-later
// The sandbox of a worker process, where the kernel offers it: Landlock lets it read only what it
// is given and what the libraries need, and write only where its output goes; a seccomp filter
// (libseccomp) keeps it from starting processes (threads stay allowed), tracing others and opening
// sockets. It applies to the calling process for the rest of its life and must be applied while
// the process has one thread.
#pragma once

#include <vector>

#include "FileSystem.h"
#include "WorkerMessages.h"

struct TSandboxRules {
  bool ReadEverything = false;       // a probe worker reads any file it is asked for
  std::vector<TPathFileName> Read;   // files and folders (with what is below them) to read
  std::vector<TPathFileName> Write;  // folders to write in, and files (devices) to write
};

// The files and folders every worker reads: the system's libraries and data, its settings
// (locale, fonts), the kernel's information files and the FFmpeg libraries' folder.
std::vector<TPathFileName> SystemReadPaths(const TPathFileName& ALibraryPath);

// Confines the calling process by the rules as far as the kernel allows: what is on, and why a
// part is missing.
TSandboxReport ApplySandbox(const TSandboxRules& ARules);
