// SPDX-License-Identifier: GPL-3.0-or-later
// The output file of a list row: its folder, its name from the input's, and the free "-N" names.
#include "OutputPath.h"

#include <string>

namespace {

// The path without the extension of its file name.
TPathFileName BaseOf(const TPathFileName& APath) {
  const std::size_t dot = APath.rfind('.');
  const std::size_t slash = APath.rfind('/');
  if (dot == TPathFileName::npos || (slash != TPathFileName::npos && dot < slash)) return APath;
  return APath.substr(0, dot);
}

}  // namespace

TPathFileName ChangeFileExt(const TPathFileName& APath, std::string_view AExtension) {
  return BaseOf(APath).append(AExtension);
}

TPathFileName MakeUniqueOutputName(const TPathFileName& APath, std::string_view AExtension) {
  const TPathFileName name = ChangeFileExt(APath, AExtension);
  return NumberedName(name, FirstFreeIndex(name));
}

TPathFileName OutputPathOf(const TPathFileName& AOutputFolder, const TPathFileName& AInputPath,
                           std::string_view AExtension, bool AOverwrite) {
  const TPathFileName path = AOutputFolder + "/" + ExtractFileName(AInputPath);
  return AOverwrite ? ChangeFileExt(path, AExtension) : MakeUniqueOutputName(path, AExtension);
}

TOutputName RowOutputName(const TPathFileName& APlainName, bool AOverwrite,
                          const std::vector<TPathFileName>& AReserved,
                          const TPathFileName& AOwnEarlier) {
  if (!AOwnEarlier.empty() && !IsReservedName(AOwnEarlier, AReserved))
    return {AOwnEarlier, opReplace};
  if (AOverwrite && !IsReservedName(APlainName, AReserved)) return {APlainName, opReplace};
  return {APlainName, opFreeName};
}
