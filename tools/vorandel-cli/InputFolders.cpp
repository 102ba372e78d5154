// SPDX-License-Identifier: GPL-3.0-or-later
// The folders among "convert --preset"'s inputs.
#include "InputFolders.h"

#include "AddedFiles.h"
#include "FileSystem.h"

// Keeps the order of the inputs: a file named as such stays in its place, and a folder is replaced
// where it stood by the files AddedMediaFiles gives. Only files found in folders get an entry in
// the returned map.
std::map<std::string, std::string> ExpandInputFolders(TPresetConvertArgs& AArgs,
                                                      std::vector<std::string>& AEmpty) {
  std::map<std::string, std::string> subFolders;
  std::vector<std::string> inputs;
  for (const std::string& input : AArgs.Inputs) {
    if (!DirectoryExists(input)) {
      inputs.push_back(input);
      continue;
    }
    const std::vector<TAddedFile> files = AddedMediaFiles({input});
    // A folder with no media files adds nothing to the inputs; it is only named in AEmpty.
    if (files.empty()) AEmpty.push_back(input);
    for (const TAddedFile& file : files) {
      inputs.push_back(file.File);
      // When a file is reached through two named folders, it appears twice among the inputs, and
      // the later SubFolder wins in the map.
      subFolders[file.File] = file.SubFolder;
    }
  }
  AArgs.Inputs = std::move(inputs);
  return subFolders;
}
