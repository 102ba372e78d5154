// SPDX-License-Identifier: GPL-3.0-or-later
// Writing an output file without harm to anything else.
#include "SafeOutput.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

// Longest file name most file systems take, and what of it the output's own name may use in a
// temporary's name (the rest is for the dot, the process id, the serial and ".part").
constexpr std::size_t cMaxFileName = 255;
constexpr std::size_t cTemporaryNameRoom = cMaxFileName - 32;
constexpr const char* cTemporaryEnd = ".part";
constexpr int cMaxSerials = 1000;

// The start of a temporary's name: "." and the output's file name, shortened at a character
// boundary of its UTF-8 text when it is too long, and ".".
std::string TemporaryPrefix(const TPathFileName& AName) {
  std::string leaf = ExtractFileName(AName);
  if (leaf.size() > cTemporaryNameRoom) {
    std::size_t cut = cTemporaryNameRoom;
    while (cut > 0 && (static_cast<unsigned char>(leaf[cut]) & 0xC0) == 0x80) --cut;
    leaf.resize(cut);
  }
  return "." + leaf + ".";
}

bool AllDigits(const std::string& AText) {
  if (AText.empty()) return false;
  for (char c : AText)
    if (c < '0' || c > '9') return false;
  return true;
}

int ErrorOf(int AResult) {
  return AResult == 0 ? 0 : errno;
}

}  // namespace

bool SameFileOnDisk(const TPathFileName& A, const TPathFileName& B) {
  struct stat a {
  }, b{};
  return ::stat(A.c_str(), &a) == 0 && ::stat(B.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

bool NameTaken(const TPathFileName& AName) {
  struct stat st {};
  return ::lstat(AName.c_str(), &st) == 0;
}

TPathFileName NumberedName(const TPathFileName& AName, long long AIndex) {
  if (AIndex == 0) return AName;
  const std::size_t dot = AName.rfind('.');
  const std::size_t slash = AName.rfind('/');
  const bool hasExtension =
      dot != TPathFileName::npos && (slash == TPathFileName::npos || dot > slash);
  const std::size_t end = hasExtension ? dot : AName.size();
  return AName.substr(0, end) + "-" + std::to_string(AIndex) + AName.substr(end);
}

bool IsReservedName(const TPathFileName& AName, const std::vector<TPathFileName>& AReserved) {
  const std::filesystem::path name = std::filesystem::path(AName).lexically_normal();
  return std::any_of(AReserved.begin(), AReserved.end(), [&name](const TPathFileName& R) {
    return std::filesystem::path(R).lexically_normal() == name;
  });
}

long long FirstFreeIndex(const TPathFileName& AName, const std::vector<TPathFileName>& AReserved) {
  long long index = 0;
  while (NameTaken(NumberedName(AName, index)) ||
         IsReservedName(NumberedName(AName, index), AReserved))
    ++index;
  return index;
}

TPathFileName TemporaryName(const TPathFileName& AName, long AProcessID, int ASerial) {
  std::string name = ExtractFilePath(AName) + TemporaryPrefix(AName) + std::to_string(AProcessID);
  if (ASerial > 0) name += "-" + std::to_string(ASerial);
  return name + cTemporaryEnd;
}

long TemporaryOwner(const TPathFileName& AName, const std::string& AEntry) {
  const std::string prefix = TemporaryPrefix(AName);
  const std::string end = cTemporaryEnd;
  if (AEntry.size() <= prefix.size() + end.size() || !AEntry.starts_with(prefix) ||
      !AEntry.ends_with(end))
    return -1;
  const std::string middle =
      AEntry.substr(prefix.size(), AEntry.size() - prefix.size() - end.size());
  const std::size_t dash = middle.find('-');
  const std::string process = middle.substr(0, dash);
  if (!AllDigits(process) || process.size() > 9) return -1;
  if (dash != std::string::npos && !AllDigits(middle.substr(dash + 1))) return -1;
  return std::stol(process);
}

void RemoveStaleTemporaries(const TPathFileName& AName) {
  const TPathFileName folder = ExtractFilePath(AName);
  DIR* entries = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!entries) return;
  const long self = static_cast<long>(::getpid());
  while (const dirent* entry = ::readdir(entries)) {
    const long owner = TemporaryOwner(AName, entry->d_name);
    if (owner <= 0 || owner == self) continue;
    if (::kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH) continue;  // still running
    const TPathFileName name = folder + entry->d_name;
    struct stat st {};
    if (::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(name.c_str());
  }
  ::closedir(entries);
}

const TPlaceSteps& SystemPlaceSteps() {
  static const TPlaceSteps steps{
      [](const char* AFrom, const char* ATo) {
        return ErrorOf(::renameat2(AT_FDCWD, AFrom, AT_FDCWD, ATo, RENAME_NOREPLACE));
      },
      [](const char* AFrom, const char* ATo) { return ErrorOf(::link(AFrom, ATo)); },
      [](const char* AName) { return ErrorOf(::unlink(AName)); },
      [](const char* AFrom, const char* ATo) { return ErrorOf(::rename(AFrom, ATo)); },
      [](const char* AName) { return NameTaken(AName); },
  };
  return steps;
}

int PlaceNoReplace(const TPathFileName& AFrom, const TPathFileName& ATo,
                   const TPlaceSteps& ASteps) {
  int error = ASteps.RenameNoReplace(AFrom.c_str(), ATo.c_str());
  if (error != EINVAL && error != ENOSYS && error != ENOTSUP) return error;
  error = ASteps.Link(AFrom.c_str(), ATo.c_str());
  if (error == 0) {
    ASteps.Unlink(AFrom.c_str());
    return 0;
  }
  if (error != EPERM && error != ENOSYS && error != ENOTSUP && error != EMLINK) return error;
  // No way to refuse an existing name atomically on this file system.
  if (ASteps.Taken(ATo.c_str())) return EEXIST;
  return ASteps.Rename(AFrom.c_str(), ATo.c_str());
}

// ---- TSafeOutput -------------------------------------------------------------------------------

TSafeOutput::~TSafeOutput() {
  Discard();
}

TSafeOutput::TSafeOutput(TSafeOutput&& AOther) noexcept {
  *this = std::move(AOther);
}

TSafeOutput& TSafeOutput::operator=(TSafeOutput&& AOther) noexcept {
  if (this == &AOther) return *this;
  Discard();
  FRequested = std::move(AOther.FRequested);
  FFileName = std::move(AOther.FFileName);
  FTemporary = std::move(AOther.FTemporary);
  FPolicy = AOther.FPolicy;
  FIndex = AOther.FIndex;
  FReserved = std::move(AOther.FReserved);
  AOther.FTemporary.clear();
  return *this;
}

int TSafeOutput::Prepare(const TPathFileName& AName, TOutputPolicy APolicy, bool ASpecialDirect) {
  Discard();
  FRequested = FFileName = AName;
  if (AName.empty()) return ENOENT;
  if (AName.back() == '/') return EISDIR;
  FPolicy = APolicy;
  FIndex = 0;
  struct stat target {};
  if (ASpecialDirect && ::stat(AName.c_str(), &target) == 0) {
    if (S_ISCHR(target.st_mode) || S_ISFIFO(target.st_mode) || S_ISSOCK(target.st_mode)) return 0;
    if (S_ISBLK(target.st_mode)) return APolicy == opReplace ? 0 : EEXIST;
  }
  struct stat own {};
  if (::lstat(AName.c_str(), &own) == 0 && APolicy != opFreeName) {
    if (S_ISDIR(own.st_mode)) return EISDIR;
    if (APolicy == opKeepExisting) return EEXIST;
  }
  if (APolicy == opFreeName) {
    FIndex = FirstFreeIndex(AName, FReserved);
    FFileName = NumberedName(AName, FIndex);
  }
  RemoveStaleTemporaries(AName);
  for (int serial = 0; serial < cMaxSerials; ++serial) {
    const TPathFileName name = TemporaryName(AName, static_cast<long>(::getpid()), serial);
    const int file =
        ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file >= 0) {
      ::close(file);
      FTemporary = name;
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int TSafeOutput::Commit() {
  if (Direct()) return 0;
  int error = 0;
  switch (FPolicy) {
    case opReplace:
      error = ErrorOf(::rename(FTemporary.c_str(), FFileName.c_str()));
      break;
    case opKeepExisting:
      error = PlaceNoReplace(FTemporary, FFileName);
      break;
    case opFreeName:
      // Taken since the preparation: the next free name, as often as it takes.
      for (long long index = FIndex;; ++index) {
        const TPathFileName name = NumberedName(FRequested, index);
        if (IsReservedName(name, FReserved)) continue;
        error = PlaceNoReplace(FTemporary, name);
        if (error == EEXIST) continue;
        if (error == 0) {
          FFileName = name;
          FIndex = index;
        }
        break;
      }
      break;
  }
  if (error == 0) FTemporary.clear();
  return error;
}

void TSafeOutput::Discard() {
  if (FTemporary.empty()) return;
  ::unlink(FTemporary.c_str());
  FTemporary.clear();
}

namespace {

// Writes every byte and flushes them to the disk: 0 or an errno value.
int WriteAll(int AFile, std::string_view AData) {
  while (!AData.empty()) {
    const ssize_t n = ::write(AFile, AData.data(), AData.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    AData.remove_prefix(static_cast<std::size_t>(n));
  }
  return ::fsync(AFile) == 0 || errno == EINVAL ? 0 : errno;
}

// Flushes a folder's entries (a rename in it) to the disk.
void SyncFolder(const TPathFileName& AFolder) {
  const int folder =
      ::open(AFolder.empty() ? "." : AFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  ::fsync(folder);
  ::close(folder);
}

}  // namespace

bool WriteFileSafely(const TPathFileName& AFileName, std::string_view AData, bool AOverwrite,
                     std::string& AError, unsigned APermissions) {
  TSafeOutput output;
  int error = output.Prepare(AFileName, AOverwrite ? opReplace : opKeepExisting, false);
  if (error == 0) {
    const int file =
        ::open(output.WriteName().c_str(), O_WRONLY | O_CLOEXEC | O_TRUNC | O_NOFOLLOW);
    struct stat st {};
    if (file < 0)
      error = errno;
    else if (::fstat(file, &st) == 0 &&
             ::fchmod(file, st.st_mode & static_cast<mode_t>(APermissions) & 0777) != 0)
      error = errno;
    else
      error = WriteAll(file, AData);
    if (file >= 0 && ::close(file) != 0 && error == 0) error = errno;
    if (error == 0) error = output.Commit();
    if (error == 0) SyncFolder(ExtractFilePath(output.FileName()));
  }
  if (error == 0) return true;
  AError = AFileName + ": " + std::strerror(error);
  return false;
}

TAppendOnlyFile::~TAppendOnlyFile() {
  Close();
}

bool TAppendOnlyFile::Open(const TPathFileName& AName, std::string& AError) {
  Close();
  constexpr int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC;
  bool created = true;
  int file = ::open(AName.c_str(), flags | O_CREAT | O_EXCL, 0666);
  if (file < 0 && errno == EEXIST) {
    created = false;
    file = ::open(AName.c_str(), flags | O_NONBLOCK);
  }
  int error = file < 0 ? errno : 0;
  struct stat st {};
  if (error == 0 && ::fstat(file, &st) != 0) error = errno;
  // A FIFO or a device is no record file (O_NONBLOCK kept a FIFO from blocking the open).
  if (error == 0 && !S_ISREG(st.st_mode)) error = EINVAL;
  if (error == 0 && !created && ::fcntl(file, F_SETFL, O_APPEND) != 0) error = errno;
  if (error != 0) {
    if (file >= 0) ::close(file);
    AError = AName + ": " + (error == ELOOP ? "a link is not followed" : std::strerror(error));
    if (error == EINVAL) AError = AName + ": not a regular file";
    return false;
  }
  if (created) SyncFolder(ExtractFilePath(AName));
  FFile = file;
  return true;
}

int TAppendOnlyFile::Append(std::string_view AText) {
  if (FFile < 0) return EBADF;
  // One write call for the whole text: with O_APPEND it lands at the end as one piece.
  const ssize_t n = ::write(FFile, AText.data(), AText.size());
  if (n < 0) return errno;
  if (static_cast<std::size_t>(n) != AText.size()) {
    // A short write (the disk is full): the rest follows, so the line is whole or torn at its end.
    if (const int error = WriteAll(FFile, AText.substr(static_cast<std::size_t>(n)))) return error;
    return 0;
  }
  return ::fdatasync(FFile) == 0 || errno == EINVAL ? 0 : errno;
}

void TAppendOnlyFile::Close() {
  if (FFile >= 0) ::close(FFile);
  FFile = -1;
}
