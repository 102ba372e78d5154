// SPDX-License-Identifier: GPL-3.0-or-later
// The kinds of failure and their stable names.
#include "Failure.h"

#include <array>

namespace {

// Indexed by TFailureKind.
constexpr std::array<std::string_view, fkLastKind + 1> cKindNames{
    "internal",    "libraries", "option",       "request",  "no-audio",  "open-input",
    "open-output", "codec",     "setup",        "decode",   "transcode", "encode",
    "write",       "stopped",   "output-check", "no-space", "crash",     "hang",
    "interrupted"};

}  // namespace

std::string_view FailureKindName(TFailureKind AKind) {
  // AKind indexes the table directly, so it must lie from fkInternal to fkLastKind.
  return cKindNames[AKind];
}

std::optional<TFailureKind> FailureKindOfName(std::string_view AName) {
  // The index of the first equal name is the kind, since the table follows the order of the enum.
  for (std::size_t kind = 0; kind < cKindNames.size(); ++kind)
    if (cKindNames[kind] == AName) return static_cast<TFailureKind>(kind);
  return std::nullopt;
}
