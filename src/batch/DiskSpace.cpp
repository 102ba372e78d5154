// SPDX-License-Identifier: GPL-3.0-or-later
// A full disk stops a batch with one clear reason.
#include "DiskSpace.h"

#include <algorithm>
#include <cerrno>
#include <string>

namespace {

constexpr std::int64_t cMegabyte = 1 << 20;

// The output's folder as the user reads it: without the trailing delimiters.
TPathFileName FolderOf(const TPathFileName& AOutput) {
  TPathFileName folder = ExtractFilePath(AOutput);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder.empty() ? "." : folder;
}

}  // namespace

TFailure NoSpaceFailure(const TPathFileName& AOutput, std::int64_t ANeeded) {
  const TPathFileName folder = FolderOf(AOutput);
  const std::int64_t free = std::max<std::int64_t>(FreeSpaceOf(folder), 0);
  const std::int64_t needed = std::max(ANeeded, free + 1);
  return {fkNoSpace, -ENOSPC, "output",
          "Not enough free space in " + folder + " (" + std::to_string(free / cMegabyte) +
              " MB free, about " + std::to_string((needed + cMegabyte - 1) / cMegabyte) +
              " MB needed)"};
}

std::optional<TFailure> SpaceShortfall(const TPathFileName& AOutput, std::int64_t ANeeded) {
  if (ANeeded < 0 || AOutput.empty()) return std::nullopt;
  const std::int64_t free = FreeSpaceOf(FolderOf(AOutput));
  if (free < 0 || free >= ANeeded) return std::nullopt;
  return NoSpaceFailure(AOutput, ANeeded);
}

bool IsNoSpace(const TFailure& AFailure) {
  // The libraries' error codes are negated errno values.
  return AFailure.Kind == fkNoSpace || AFailure.Code == -ENOSPC;
}
