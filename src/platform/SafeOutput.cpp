// SPDX-License-Identifier: GPL-3.0-or-later
// Writing an output file without harm to anything else.
#include "SafeOutput.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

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

bool SameInode(const struct stat& A, const struct stat& B) {
  return A.st_dev == B.st_dev && A.st_ino == B.st_ino;
}

bool TakenIn(int AFolder, const std::string& ALeaf) {
  struct stat st {};
  return ::fstatat(AFolder, ALeaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

template <class TTaken>
long long FirstFree(const TPathFileName& AName, TTaken ATaken) {
  long long index = 0;
  while (ATaken(NumberedName(AName, index))) ++index;
  return index;
}

// The longest file name the folder takes.
std::size_t MaxNameLength(int AFolder) {
  const long length = ::fpathconf(AFolder, _PC_NAME_MAX);
  return length > 0 ? static_cast<std::size_t>(length) : cMaxFileName;
}

// "/proc/self/fd/N": the path of an open descriptor, which follows the file it leads to wherever
// it is renamed. Empty where the system has no such folder.
std::string DescriptorPath(int AHandle) {
  static const bool available = ::access("/proc/self/fd", X_OK) == 0;
  return available ? "/proc/self/fd/" + std::to_string(AHandle) : std::string();
}

// Where the folder of a descriptor is now, with its trailing delimiter; empty when unknown (or
// removed).
TPathFileName FolderPathOf(int AFolder) {
  const std::string link = DescriptorPath(AFolder);
  if (link.empty()) return {};
  char path[PATH_MAX];
  const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
  if (n <= 0) return {};
  const TPathFileName folder(path, static_cast<std::size_t>(n));
  if (folder.ends_with(" (deleted)")) return {};
  return IncludeTrailingPathDelimiter(folder);
}

// A folder whose links the system makes to name devices ("/dev/stdout", "/dev/fd/1",
// "/proc/self/fd/1"), as opposed to a link someone put into an output folder.
bool IsSystemDeviceFolder(int AFolder) {
  const TPathFileName folder = FolderPathOf(AFolder);
  return folder.starts_with("/dev/") || folder.starts_with("/proc/");
}

bool IsStreamDevice(mode_t AMode) {
  return S_ISCHR(AMode) || S_ISFIFO(AMode) || S_ISSOCK(AMode);
}

// Whether a failed lock is another's lock (as opposed to a file system without locks).
bool IsLockConflict(int AError) {
  return AError == EAGAIN || AError == EACCES;
}

// A lock of the whole file on the open file description: held until the description is closed,
// and seen by every process that tries to lock the file, in any PID namespace, on any machine
// sharing the folder.
int LockWhole(int AFile, short AType) {
  struct flock lock {};
  lock.l_type = AType;
  lock.l_whence = SEEK_SET;
  return ErrorOf(::fcntl(AFile, F_OFD_SETLK, &lock));
}

std::string TemporaryLeaf(const TPathFileName& ALeaf, long AProcessID, int ASerial) {
  std::string name = TemporaryPrefix(ALeaf) + std::to_string(AProcessID);
  // Appended piece by piece: GCC 12 at -O3 takes '"-" + text' for an overlapping copy.
  if (ASerial > 0) {
    name += '-';
    name += std::to_string(ASerial);
  }
  return name + cTemporaryEnd;
}

// Removes the temporary AEntry of the folder when no writer holds it: a read lock is refused
// while its writer lives.
void RemoveUnheld(int AFolder, const std::string& AEntry) {
  const int file =
      ::openat(AFolder, AEntry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file < 0) return;
  struct stat opened {
  }, named{};
  if (::fstat(file, &opened) == 0 && S_ISREG(opened.st_mode) && LockWhole(file, F_RDLCK) == 0 &&
      ::fstatat(AFolder, AEntry.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      SameInode(opened, named))
    ::unlinkat(AFolder, AEntry.c_str(), 0);
  ::close(file);
}

void RemoveStaleIn(int AFolder, const TPathFileName& ALeaf) {
  const int listing = ::openat(AFolder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* entries = ::fdopendir(listing);
  if (!entries) {
    ::close(listing);
    return;
  }
  std::vector<std::string> temporaries;
  while (const dirent* entry = ::readdir(entries))
    if (IsTemporaryOf(ALeaf, entry->d_name)) temporaries.emplace_back(entry->d_name);
  ::closedir(entries);
  for (const std::string& name : temporaries) RemoveUnheld(AFolder, name);
}

}  // namespace

bool SameFileOnDisk(const TPathFileName& A, const TPathFileName& B) {
  struct stat a {
  }, b{};
  return ::stat(A.c_str(), &a) == 0 && ::stat(B.c_str(), &b) == 0 && SameInode(a, b);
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
  return FirstFree(AName, [&AReserved](const TPathFileName& ACandidate) {
    return NameTaken(ACandidate) || IsReservedName(ACandidate, AReserved);
  });
}

TPathFileName TemporaryName(const TPathFileName& AName, long AProcessID, int ASerial) {
  return ExtractFilePath(AName) + TemporaryLeaf(AName, AProcessID, ASerial);
}

bool IsTemporaryOf(const TPathFileName& AName, const std::string& AEntry) {
  const std::string prefix = TemporaryPrefix(AName);
  const std::string end = cTemporaryEnd;
  if (AEntry.size() <= prefix.size() + end.size() || !AEntry.starts_with(prefix) ||
      !AEntry.ends_with(end))
    return false;
  const std::string middle =
      AEntry.substr(prefix.size(), AEntry.size() - prefix.size() - end.size());
  const std::size_t dash = middle.find('-');
  if (!AllDigits(middle.substr(0, dash))) return false;
  return dash == std::string::npos || AllDigits(middle.substr(dash + 1));
}

void RemoveStaleTemporaries(const TPathFileName& AName) {
  const TPathFileName folder = ExtractFilePath(AName);
  const int handle =
      ::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return;
  RemoveStaleIn(handle, ExtractFileName(AName));
  ::close(handle);
}

const TPlaceSteps& SystemPlaceSteps() {
  static const TPlaceSteps steps{
      [](int ADir, const char* AFrom, const char* ATo) {
        return ErrorOf(::renameat2(ADir, AFrom, ADir, ATo, RENAME_NOREPLACE));
      },
      [](int ADir, const char* AFrom, const char* ATo) {
        return ErrorOf(::linkat(ADir, AFrom, ADir, ATo, 0));
      },
      [](int ADir, const char* AName) { return ErrorOf(::unlinkat(ADir, AName, 0)); },
      [](int ADir, const char* AFrom, const char* ATo) {
        return ErrorOf(::renameat(ADir, AFrom, ADir, ATo));
      },
      [](int ADir, const char* AName) { return TakenIn(ADir, AName); },
  };
  return steps;
}

int PlaceNoReplace(int ADir, const std::string& AFrom, const std::string& ATo,
                   const TPlaceSteps& ASteps) {
  int error = ASteps.RenameNoReplace(ADir, AFrom.c_str(), ATo.c_str());
  if (error != EINVAL && error != ENOSYS && error != ENOTSUP) return error;
  error = ASteps.Link(ADir, AFrom.c_str(), ATo.c_str());
  if (error == 0) {
    ASteps.Unlink(ADir, AFrom.c_str());
    return 0;
  }
  if (error != EPERM && error != ENOSYS && error != ENOTSUP && error != EMLINK) return error;
  // No way to refuse an existing name atomically on this file system.
  if (ASteps.Taken(ADir, ATo.c_str())) return EEXIST;
  return ASteps.Rename(ADir, AFrom.c_str(), ATo.c_str());
}

std::string CommitErrorText(int AError) {
  switch (AError) {
    case cTemporaryReplaced:
      return "its temporary file was removed or replaced by another program while it was written";
    case ENOENT:
      return "its folder was removed while it was written";
    default:
      return std::strerror(AError);
  }
}

// ---- TSafeOutput -------------------------------------------------------------------------------

TSafeOutput::~TSafeOutput() {
  Discard();
  CloseHandles();
}

TSafeOutput::TSafeOutput(TSafeOutput&& AOther) noexcept {
  *this = std::move(AOther);
}

TSafeOutput& TSafeOutput::operator=(TSafeOutput&& AOther) noexcept {
  if (this == &AOther) return *this;
  Discard();
  CloseHandles();
  FFolderPath = std::move(AOther.FFolderPath);
  FLeaf = std::move(AOther.FLeaf);
  FFileName = std::move(AOther.FFileName);
  FTemporary = std::move(AOther.FTemporary);
  FWriteName = std::move(AOther.FWriteName);
  FFolder = AOther.FFolder;
  FFile = AOther.FFile;
  FPolicy = AOther.FPolicy;
  FIndex = AOther.FIndex;
  FReserved = std::move(AOther.FReserved);
  AOther.FTemporary.clear();
  AOther.FFolder = AOther.FFile = -1;
  return *this;
}

void TSafeOutput::CloseHandles() {
  if (FFile >= 0) ::close(FFile);
  if (FFolder >= 0) ::close(FFolder);
  FFile = FFolder = -1;
}

bool TSafeOutput::TemporaryIsOurs() const {
  struct stat opened {
  }, named{};
  return FFile >= 0 && ::fstat(FFile, &opened) == 0 && opened.st_nlink > 0 &&
         ::fstatat(FFolder, FTemporary.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         SameInode(opened, named);
}

int TSafeOutput::Prepare(const TPathFileName& AName, TOutputPolicy APolicy, bool ANamedDevice,
                         bool ARemoveStale) {
  Discard();
  CloseHandles();
  FFolderPath = ExtractFilePath(AName);
  FLeaf = ExtractFileName(AName);
  FFileName = AName;
  FWriteName.clear();
  FPolicy = APolicy;
  FIndex = 0;
  if (AName.empty()) return ENOENT;
  if (FLeaf.empty() || FLeaf == "." || FLeaf == "..") return EISDIR;
  FFolder =
      ::open(FFolderPath.empty() ? "." : FFolderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (FFolder < 0) return errno;
  const std::size_t maxName = MaxNameLength(FFolder);
  if (FLeaf.size() > maxName) return ENAMETOOLONG;

  struct stat own {};
  const bool taken = ::fstatat(FFolder, FLeaf.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0;
  if (taken && ANamedDevice) {
    // A link the system made to name a device or an open file ("/dev/stdout" when the shell sent
    // the output to a file) is written through, never replaced: it is not the user's to replace.
    if (S_ISLNK(own.st_mode) && IsSystemDeviceFolder(FFolder)) {
      struct stat target {};
      if (::fstatat(FFolder, FLeaf.c_str(), &target, 0) != 0) return errno;
      return IsStreamDevice(target.st_mode) || APolicy == opReplace ? 0 : EEXIST;
    }
    if (IsStreamDevice(own.st_mode)) return 0;
    if (S_ISBLK(own.st_mode)) return APolicy == opReplace ? 0 : EEXIST;
  }
  if (taken && APolicy != opFreeName) {
    if (S_ISDIR(own.st_mode)) return EISDIR;
    if (APolicy == opKeepExisting) return EEXIST;
  }
  if (APolicy == opFreeName) {
    FIndex = FirstFree(FLeaf, [this](const std::string& ALeaf) {
      return TakenIn(FFolder, ALeaf) || IsReservedName(FFolderPath + ALeaf, FReserved);
    });
    const TPathFileName leaf = NumberedName(FLeaf, FIndex);
    if (leaf.size() > maxName) return ENAMETOOLONG;
    FFileName = FFolderPath + leaf;
  }
  if (ARemoveStale) RemoveStaleIn(FFolder, FLeaf);

  const long self = static_cast<long>(::getpid());
  for (int serial = 0; serial < cMaxSerials; ++serial) {
    const std::string leaf = TemporaryLeaf(FLeaf, self, serial);
    const int file =
        ::openat(FFolder, leaf.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file < 0 && errno == EEXIST) continue;
    if (file < 0) return errno;
    FFile = file;
    FTemporary = leaf;
    // A file system without locks leaves the temporary unlocked; its cleaners cannot test it
    // either and leave it alone. A cleaner that found it before the lock may have removed it:
    // then the next name.
    if (!IsLockConflict(LockWhole(file, F_WRLCK)) && TemporaryIsOurs()) {
      const std::string folder = DescriptorPath(FFolder);
      FWriteName = folder.empty() ? FFolderPath + leaf : folder + "/" + leaf;
      return 0;
    }
    FTemporary.clear();
    ::close(FFile);
    FFile = -1;
  }
  return EEXIST;
}

long long TSafeOutput::WrittenSize() const {
  struct stat st {};
  if (Direct() || ::fstat(FFile, &st) != 0) return -1;
  return st.st_size;
}

int TSafeOutput::Commit() {
  if (Direct()) return 0;
  // Never put in place (nor remove) a file that is not the one written.
  if (!TemporaryIsOurs()) {
    struct stat folder {};
    const bool removed = ::fstat(FFolder, &folder) != 0 || folder.st_nlink == 0;
    FTemporary.clear();
    Discard();
    return removed ? ENOENT : cTemporaryReplaced;
  }
  TPathFileName placed = FLeaf;
  int error = 0;
  switch (FPolicy) {
    case opReplace:
      error = ErrorOf(::renameat(FFolder, FTemporary.c_str(), FFolder, FLeaf.c_str()));
      break;
    case opKeepExisting:
      error = PlaceNoReplace(FFolder, FTemporary, FLeaf);
      break;
    case opFreeName:
      // Taken since the preparation: the next free name, as often as it takes.
      for (long long index = FIndex;; ++index) {
        placed = NumberedName(FLeaf, index);
        if (IsReservedName(FFolderPath + placed, FReserved)) continue;
        error = PlaceNoReplace(FFolder, FTemporary, placed);
        if (error == EEXIST) continue;
        if (error == 0) FIndex = index;
        break;
      }
      break;
  }
  if (error != 0) return error;
  FTemporary.clear();
  ::close(FFile);
  FFile = -1;
  // The folder's own spelling while it is where it was; its new place once it was moved.
  struct stat named {
  }, held{};
  TPathFileName folder = FFolderPath;
  if (::stat(FFolderPath.empty() ? "." : FFolderPath.c_str(), &named) != 0 ||
      ::fstat(FFolder, &held) != 0 || !SameInode(named, held)) {
    if (const TPathFileName moved = FolderPathOf(FFolder); !moved.empty()) folder = moved;
  }
  FFileName = folder + placed;
  return 0;
}

void TSafeOutput::Discard() {
  if (!FTemporary.empty() && TemporaryIsOurs()) ::unlinkat(FFolder, FTemporary.c_str(), 0);
  FTemporary.clear();
  if (FFile >= 0) ::close(FFile);
  FFile = -1;
}

void TSafeOutput::SyncFolder() const {
  if (FFolder < 0) return;
  const int folder = ::openat(FFolder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  ::fsync(folder);
  ::close(folder);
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

}  // namespace

bool WriteFileSafely(const TPathFileName& AFileName, std::string_view AData, bool AOverwrite,
                     std::string& AError, unsigned APermissions) {
  TSafeOutput output;
  const int prepared = output.Prepare(AFileName, AOverwrite ? opReplace : opKeepExisting);
  int error = prepared;
  if (error == 0) {
    const int file = output.WriteHandle();
    struct stat st {};
    if (::fstat(file, &st) != 0 ||
        ::fchmod(file, st.st_mode & static_cast<mode_t>(APermissions) & 0777) != 0)
      error = errno;
    else
      error = WriteAll(file, AData);
    if (error == 0) error = output.Commit();
    if (error == 0) output.SyncFolder();
  }
  if (error == 0) return true;
  AError = AFileName + ": " + (prepared != 0 ? std::strerror(error) : CommitErrorText(error));
  return false;
}

int CreateFolders(const TPathFileName& AFolder, unsigned APermissions) {
  if (AFolder.empty()) return 0;
  for (std::size_t end = 1; end <= AFolder.size(); ++end) {
    if (end < AFolder.size() && AFolder[end] != '/') continue;
    const TPathFileName part = AFolder.substr(0, end);
    if (::mkdir(part.c_str(), static_cast<mode_t>(APermissions) & 07777) != 0 && errno != EEXIST)
      return errno;
  }
  return DirectoryExists(AFolder) ? 0 : ENOTDIR;
}

int SetFileAside(const TPathFileName& AName, std::string_view ASuffix, TPathFileName& ANewName) {
  const TPathFileName folderName = ExtractFilePath(AName);
  const int folder =
      ::open(folderName.empty() ? "." : folderName.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return errno;
  const std::string leaf = ExtractFileName(AName);
  const std::string aside = leaf + std::string(ASuffix);
  int error = EEXIST;
  for (long long index = 0; error == EEXIST; ++index) {
    // The suffix's number goes at its end: "queue.jsonl.damaged-1".
    const std::string candidate = index == 0 ? aside : aside + "-" + std::to_string(index);
    error = PlaceNoReplace(folder, leaf, candidate);
    if (error == 0) ANewName = folderName + candidate;
  }
  ::close(folder);
  return error;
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
  // The new file's entry in its folder reaches the disk too.
  if (created) {
    const TPathFileName folderName = ExtractFilePath(AName);
    const int folder =
        ::open(folderName.empty() ? "." : folderName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
      ::fsync(folder);
      ::close(folder);
    }
  }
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
