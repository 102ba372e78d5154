// SPDX-License-Identifier: GPL-3.0-or-later
// TSafeFile: a text file a job writes besides its outputs (a pass-one log, the video statistics),
// by the safe output path.
#pragma once

#include <cstdio>
#include <memory>

#include "FileSystem.h"
#include "SafeOutput.h"

struct TFileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using TFilePtr = std::unique_ptr<std::FILE, TFileCloser>;

// Written under a temporary name, in place once closed after a complete run.
class TSafeFile {
 public:
  // Opens the file for writing; an existing file of the name is replaced when it goes in place.
  // False when it cannot be opened.
  bool Open(const TPathFileName& AName);
  std::FILE* get() const { return FFile.get(); }
  explicit operator bool() const { return static_cast<bool>(FFile); }
  // Closes the file: in place when AKeep, otherwise removed.
  void Close(bool AKeep);

 private:
  TSafeOutput FTarget;
  TFilePtr FFile;
};
