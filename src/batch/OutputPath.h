// SPDX-License-Identifier: GPL-3.0-or-later
// The output file of a list row: its folder, its name from the input's, and the free "-N" names.
#pragma once

#include <string_view>
#include <vector>

#include "FileSystem.h"
#include "SafeOutput.h"

// The path with the extension of its file name (from the last "." after the last path
// delimiter) replaced by AExtension; a name without "." gets AExtension appended.
TPathFileName ChangeFileExt(const TPathFileName& APath, std::string_view AExtension);

// The path with AExtension when nothing of that name exists; otherwise the first of base "-1",
// "-2", ... with AExtension that is free: clip.mp4, clip-1.mp4, clip-2.mp4. A link counts as it
// is, also when it leads nowhere. The engine takes the free name again when it puts the file in
// place, so this is the name a row's output gets unless another writer takes it meanwhile.
TPathFileName MakeUniqueOutputName(const TPathFileName& APath, std::string_view AExtension);

// The output path of an input: the folder text followed by "/" (a folder text that already ends
// in "/" gives two, which names the same folder), then the input's file name with AExtension;
// without AOverwrite, the first free name of MakeUniqueOutputName.
TPathFileName OutputPathOf(const TPathFileName& AOutputFolder, const TPathFileName& AInputPath,
                           std::string_view AExtension, bool AOverwrite);

// The name a row's output is asked for and what the engine does when it is taken: replaced, or
// the first free "-N" name that none of the batch's other outputs has taken instead.
struct TOutputName {
  TPathFileName Name;
  TOutputPolicy Policy = opFreeName;
  friend bool operator==(const TOutputName&, const TOutputName&) = default;
};

// The output name of a row of a batch whose plain name (folder, input name, extension) is
// APlainName. AReserved are the names the batch's other rows wrote or are writing: a batch never
// replaces its own outputs. Overwriting, the plain name is replaced unless it is reserved;
// otherwise (and then) the engine takes a free name that is not reserved either, so that each row
// gets its name when it starts, in row order, whichever row ends first. AOwnEarlier, when not
// empty, is a file of an earlier run of the same input, left stopped or unfinished: it is replaced
// instead of numbered, unless the batch wrote it since.
TOutputName RowOutputName(const TPathFileName& APlainName, bool AOverwrite,
                          const std::vector<TPathFileName>& AReserved,
                          const TPathFileName& AOwnEarlier = {});
