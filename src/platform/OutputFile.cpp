// Writing a whole output file safely: a temporary file next to the final name, put in place in
// one step.
#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

bool SameFile(const TPathFileName& AFirst, const TPathFileName& ASecond) {
  struct stat first {
  }, second{};
  return ::stat(AFirst.c_str(), &first) == 0 && ::stat(ASecond.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

namespace {

// Creates ".NAME.PID-N.part" next to AFileName, with the permissions any new file gets.
int CreateTemporary(const TPathFileName& AFileName, std::string& ATemporary) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    ATemporary = ExtractFilePath(AFileName) + "." + ExtractFileName(AFileName) + "." +
                 std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".part";
    const int file = ::open(ATemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file >= 0 || errno != EEXIST) return file;
  }
  return -1;
}

// 0 or the error code.
int WriteAll(int AFile, const std::vector<std::uint8_t>& ABytes) {
  std::size_t done = 0;
  while (done < ABytes.size()) {
    const ssize_t n = ::write(AFile, ABytes.data() + done, ABytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    done += static_cast<std::size_t>(n);
  }
  return ::fsync(AFile) == 0 ? 0 : errno;
}

// Renames the temporary file to the final name; without AOverwrite only when the name is free
// (a link there counts as taken). 0 or the error code.
int Place(const std::string& ATemporary, const TPathFileName& AFileName, bool AOverwrite) {
  if (AOverwrite) return ::rename(ATemporary.c_str(), AFileName.c_str()) == 0 ? 0 : errno;
  if (::renameat2(AT_FDCWD, ATemporary.c_str(), AT_FDCWD, AFileName.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the no-replace rename: a hard link refuses an existing name too.
  if (::link(ATemporary.c_str(), AFileName.c_str()) != 0) return errno;
  ::unlink(ATemporary.c_str());
  return 0;
}

}  // namespace

bool WriteFileSafely(const TPathFileName& AFileName, const std::vector<std::uint8_t>& ABytes,
                     bool AOverwrite, std::string& AError) {
  std::string temporary;
  const int file = CreateTemporary(AFileName, temporary);
  int code = file < 0 ? errno : WriteAll(file, ABytes);
  if (file >= 0 && ::close(file) != 0 && code == 0) code = errno;
  if (code == 0) {
    code = Place(temporary, AFileName, AOverwrite);
    if (code == 0) return true;
  }
  if (file >= 0) ::unlink(temporary.c_str());
  AError = AFileName + ": " + std::strerror(code);
  return false;
}
