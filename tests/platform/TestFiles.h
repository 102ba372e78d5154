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
