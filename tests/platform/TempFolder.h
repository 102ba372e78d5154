// SPDX-License-Identifier: GPL-3.0-or-later
// A fresh folder for one test, removed with everything in it at the end.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

class TTempFolder {
 public:
  explicit TTempFolder(const std::string& AKind = "test") {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("vorandel-" + AKind + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    FPath = pattern + "/";
  }
  ~TTempFolder() {
    std::error_code error;
    std::filesystem::remove_all(FPath, error);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  // The folder's path, ending in "/".
  const std::string& Path() const { return FPath; }
  // The path of AName in the folder.
  std::string operator()(const std::string& AName) const { return FPath + AName; }
  // Writes AText as the file AName in the folder; its path.
  std::string Write(const std::string& AName, const std::string& AText) const {
    std::ofstream(FPath + AName, std::ios::binary) << AText;
    return FPath + AName;
  }

 private:
  std::string FPath;
};
