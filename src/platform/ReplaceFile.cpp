// Writing a whole file through a temporary file in its folder.
#include "ReplaceFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>

namespace {

// Loops because write may take fewer bytes than asked; EINTR retries, and a zero-byte write counts
// as failure so the loop cannot spin forever.
bool WriteAll(int AFile, std::string_view AData) {
  while (!AData.empty()) {
    const ssize_t n = ::write(AFile, AData.data(), AData.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    AData.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Flushes the folder's entries so a rename in it reaches the disk; an empty path means the current
// folder, and failures are ignored.
void SyncFolder(const TPathFileName& AFolder) {
  const int folder =
      ::open(AFolder.empty() ? "." : AFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  ::fsync(folder);
  ::close(folder);
}

// Creates a file of a new name next to AFileName; its descriptor, or -1.
int CreateTemporaryBeside(const TPathFileName& AFileName, unsigned APermissions,
                          std::string& ATemporary) {
  std::random_device random;
  // Up to 100 random eight-hex-digit suffixes are tried, "out.txt" giving for example
  // "out.txt.1a2b3c4d"; only EEXIST moves on to another.
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
    ATemporary = AFileName + suffix;
    // O_EXCL never opens an existing file; the umask applies to the permissions.
    const int file = ::open(ATemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                            static_cast<mode_t>(APermissions));
    if (file >= 0 || errno != EEXIST) return file;
  }
  return -1;
}

}  // namespace

bool ReplaceFileContents(const TPathFileName& AFileName, std::string_view AData,
                         unsigned APermissions) {
  // An empty name or one ending in "/" names no file.
  if (AFileName.empty() || AFileName.back() == '/') return false;
  std::string temporary;
  const int file = CreateTemporaryBeside(AFileName, APermissions, temporary);
  if (file < 0) return false;
  bool written = WriteAll(file, AData) && ::fsync(file) == 0;
  // Close runs even after a failed write, and its own failure also counts, so the rename only
  // follows a complete, synced file.
  written = ::close(file) == 0 && written;
  if (!written || ::rename(temporary.c_str(), AFileName.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  // Synced after the rename, so the new entry reaches the disk too.
  SyncFolder(ExtractFilePath(AFileName));
  return true;
}
