// SPDX-License-Identifier: GPL-3.0-or-later
// TSafeFile: a job's file besides its outputs, by the safe output path.
#include "records/SafeFile.h"

bool TSafeFile::Open(const TPathFileName& AName) {
  Close(false);
  if (FTarget.Prepare(AName, opReplace) != 0) return false;
  FFile.reset(std::fopen(FTarget.WriteName().c_str(), "wb"));
  if (!FFile) FTarget.Discard();
  return static_cast<bool>(FFile);
}

void TSafeFile::Close(bool AKeep) {
  const bool written = FFile && std::fclose(FFile.release()) == 0;
  if (!AKeep || !written || FTarget.Commit() != 0) FTarget.Discard();
}
