// SPDX-License-Identifier: GPL-3.0-or-later
// File and folder helpers on UTF-8 path texts (TPathFileName).
#include "FileSystem.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <climits>

// stat follows symbolic links, so a link to a file counts and a dangling link does not; any entry
// that is not a folder, such as a device or a pipe, counts as a file.
bool FileExists(const TPathFileName& AFileName) {
  struct stat st {};
  return ::stat(AFileName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const TPathFileName& AFolder) {
  struct stat st {};
  return ::stat(AFolder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::int64_t FreeSpaceOf(const TPathFileName& AFolder) {
  struct statvfs st {};
  // An empty folder means the current one. f_bavail counts the blocks free to an unprivileged
  // writer and f_frsize is their size: 1000 blocks of 4096 bytes give 4096000.
  if (::statvfs(AFolder.empty() ? "." : AFolder.c_str(), &st) != 0) return -1;
  return static_cast<std::int64_t>(st.f_bavail) * static_cast<std::int64_t>(st.f_frsize);
}

std::int64_t FileSizeOf(const TPathFileName& AFileName) {
  struct stat st {};
  if (::stat(AFileName.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return st.st_size;
}

TPathFileName ExtractFilePath(const TPathFileName& AFileName) {
  auto pos = AFileName.rfind('/');
  // Keeps everything up to and including the last '/': "/a/b.txt" gives "/a/", and "b.txt" gives
  // "".
  return pos == TPathFileName::npos ? TPathFileName() : AFileName.substr(0, pos + 1);
}

TPathFileName ExtractFileName(const TPathFileName& AFileName) {
  auto pos = AFileName.rfind('/');
  return pos == TPathFileName::npos ? AFileName : AFileName.substr(pos + 1);
}

TPathFileName IncludeTrailingPathDelimiter(const TPathFileName& AFolder) {
  // An empty folder becomes "/".
  if (!AFolder.empty() && AFolder.back() == '/') return AFolder;
  return AFolder + '/';
}

TPathFileName ProgramFolder() {
  char buf[PATH_MAX];
  // readlink writes no terminating zero, so the text is built from the returned length n; a
  // failure or an empty result gives "".
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return TPathFileName();
  return ExtractFilePath(TPathFileName(buf, static_cast<size_t>(n)));
}
