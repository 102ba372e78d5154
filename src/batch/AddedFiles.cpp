// SPDX-License-Identifier: GPL-3.0-or-later
// The files a batch adds for the paths it is given.
#include "AddedFiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>

#include "OpenDialogFilter.h"

namespace {

namespace fs = std::filesystem;

// Lowers byte by byte; the cast to unsigned char keeps bytes above 127 valid for std::tolower, and
// such bytes are left as they are.
std::string Lower(std::string AText) {
  for (char& c : AText) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return AText;
}

// ".avi", ".mkv", ... from the "*.ext" patterns of every filter entry.
const std::set<std::string>& MediaExtensions() {
  // Built once, on the first call. A pattern "*.MKV" becomes ".mkv": substr(1) keeps the dot, as
  // path::extension does. Patterns not starting with "*." add nothing.
  static const std::set<std::string> extensions = [] {
    std::set<std::string> result;
    for (const TFileFilter& filter : AddFilesFilters())
      for (const std::string& pattern : SplitFilterPatterns(filter.Patterns))
        if (pattern.starts_with("*.")) result.insert(Lower(pattern.substr(1)));
    return result;
  }();
  return extensions;
}

std::vector<TAddedFile> MediaFilesBelow(const fs::path& AFolder) {
  std::vector<fs::path> files;
  std::error_code error;
  // Errors come back through error_code, not exceptions: a folder that cannot be opened, or a
  // failed step, ends the walk with the files found so far. Subfolders denied to the user are
  // skipped.
  fs::recursive_directory_iterator it(AFolder, fs::directory_options::skip_permission_denied,
                                      error);
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    std::error_code typeError;
    // A file whose type cannot be read counts as not regular and is left out.
    if (it->is_regular_file(typeError) && IsMediaFileName(it->path().string()))
      files.push_back(it->path());
  }
  // Paths compare part by part, so a folder's files and subfolders interleave by name.
  std::sort(files.begin(), files.end());
  std::vector<TAddedFile> added;
  for (const fs::path& file : files) {
    // With AFolder "/m", "/m/a/b/x.mkv" gives "a/b", while "/m/x.mkv" gives ".", which is stored
    // as empty.
    const fs::path below = file.parent_path().lexically_relative(AFolder);
    added.push_back({file.string(), below == "." ? std::string() : below.string()});
  }
  return added;
}

}  // namespace

bool IsMediaFileName(const TPathFileName& AFileName) {
  return MediaExtensions().contains(Lower(fs::path(AFileName).extension().string()));
}

std::vector<TAddedFile> AddedMediaFiles(const std::vector<TPathFileName>& APaths) {
  std::vector<TAddedFile> files;
  for (const TPathFileName& path : APaths) {
    std::error_code error;
    // A path that does not exist sets error and is neither a directory nor a regular file, so it
    // is skipped.
    const fs::file_status status = fs::status(path, error);
    if (fs::is_directory(status)) {
      const std::vector<TAddedFile> inside = MediaFilesBelow(path);
      files.insert(files.end(), inside.begin(), inside.end());
    } else if (fs::is_regular_file(status)) {
      // A file given by itself is kept whatever its extension.
      files.push_back({path, {}});
    }
  }
  return files;
}
