// SPDX-License-Identifier: GPL-3.0-or-later
// A full disk stops a batch: a row whose output will not fit in the free space of its folder, or
// whose writing ran out of space, fails with one clear reason (kind no-space), and no later row
// starts, instead of each failing in turn.
#pragma once

#include <cstdint>
#include <optional>

#include "Failure.h"
#include "FileSystem.h"

// The failure of an output that needs about ANeeded bytes (-1: not told) in its folder:
// "Not enough free space in FOLDER (N MB free, about M MB needed)". M is at least N + 1: the
// space ran out.
TFailure NoSpaceFailure(const TPathFileName& AOutput, std::int64_t ANeeded);
// The failure when the output's folder has less free space than ANeeded; none when it has enough,
// or either is not known.
std::optional<TFailure> SpaceShortfall(const TPathFileName& AOutput, std::int64_t ANeeded);
// The failure is a write that ran out of space (the libraries' ENOSPC), or one told so already.
bool IsNoSpace(const TFailure& AFailure);
