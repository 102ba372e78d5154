// SPDX-License-Identifier: GPL-3.0-or-later
// A list of file names in a file.
#include "FileList.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

// Splits at each end byte and drops empty pieces. For example, "a\n\nb" gives "a", then the empty
// piece at offset 0 is skipped, then "b": find returns npos, which min turns into the size, and
// remove_prefix stops at the end.
std::vector<std::string> SplitFileList(std::string_view AText, bool ANul) {
  std::vector<std::string> names;
  const char end = ANul ? '\0' : '\n';
  while (!AText.empty()) {
    const std::size_t stop = std::min(AText.find(end), AText.size());
    if (stop > 0) names.emplace_back(AText.substr(0, stop));
    AText.remove_prefix(std::min(stop + 1, AText.size()));
  }
  return names;
}

bool ReadFileList(const std::string& AName, bool ANul, std::vector<std::string>& ANames,
                  std::string& AError) {
  std::string text;
  // "-" reads all of standard input at once.
  if (AName == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    std::ifstream file(AName, std::ios::binary);
    if (file) text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // Fails when the file could not be opened or a read failed. errno is taken from that failing
    // call. An empty file yields no names and still returns true.
    if (!file.is_open() || file.bad()) {
      AError = AName + ": " + std::strerror(errno);
      return false;
    }
  }
  // Names are appended, so names already in ANames are kept.
  for (std::string& name : SplitFileList(text, ANul)) ANames.push_back(std::move(name));
  return true;
}
