// SPDX-License-Identifier: GPL-3.0-or-later
// What the tests read back from disk: a file's bytes, a folder's entries.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

// The whole contents of AFile; empty when it cannot be read.
inline std::string FileBytes(const std::filesystem::path& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file below AFolder, in its subfolders too, by its path relative to AFolder, sorted.
inline std::vector<std::string> FilesBelow(const std::filesystem::path& AFolder) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(AFolder))
    if (entry.is_regular_file()) files.push_back(entry.path().lexically_relative(AFolder).string());
  std::sort(files.begin(), files.end());
  return files;
}

// Every entry of AFolder, sorted: "name" for a file or folder, "name->target" for a symbolic
// link, so that a test sees what a link points to as well as that it is there.
inline std::vector<std::string> FolderEntries(const std::filesystem::path& AFolder) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(AFolder)) {
    std::string name = entry.path().filename().string();
    if (entry.is_symlink()) name += "->" + fs::read_symlink(entry.path()).string();
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}
