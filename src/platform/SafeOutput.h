// SPDX-License-Identifier: GPL-3.0-or-later
// Writing an output file without harm to anything else: the output is written under a temporary
// name in its own folder and put in place only once it is complete; an existing name is replaced
// only when asked, and then the name itself (a link is replaced, never followed).
#pragma once

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "FileSystem.h"

// What happens to a name that is taken when the output is put in place.
enum TOutputPolicy {
  opReplace,       // the file (or link, or anything but a folder) of that name is replaced
  opKeepExisting,  // the name is kept: the output fails with EEXIST
  opFreeName,      // the name is kept: the first free "-N" name is taken instead
};

// Both names lead to the same file on disk: same device and inode, links followed, so any
// spelling ("..", "//", links, hard links) is seen through. False when either does not exist.
bool SameFileOnDisk(const TPathFileName& A, const TPathFileName& B);

// Something exists under the name itself: a file, a folder, or a link (also a dangling one).
bool NameTaken(const TPathFileName& AName);

// The names of the free-name sequence: 0 is the name itself, N the name with "-N" put before the
// extension of its file name (from its last "."): clip.mp4, clip-1.mp4, clip-2.mp4.
TPathFileName NumberedName(const TPathFileName& AName, long long AIndex);
// Whether AName is one of AReserved (names the caller's other outputs take), in any spelling of
// the same path ("out//a.mp4" is "out/a.mp4").
bool IsReservedName(const TPathFileName& AName, const std::vector<TPathFileName>& AReserved);
// The index of the first name of the sequence that is not taken, nor reserved.
long long FirstFreeIndex(const TPathFileName& AName,
                         const std::vector<TPathFileName>& AReserved = {});

// The temporary an output is written to: in the output's folder, "." + file name + "." + the
// writing process's id (+ "-" + ASerial when ASerial > 0) + ".part": ".clip.mp4.4711.part".
// Long file names are shortened so that the temporary's name fits the file system.
TPathFileName TemporaryName(const TPathFileName& AName, long AProcessID, int ASerial);
// Whether AEntry, a file name of the output's folder, is the name of a temporary of AName.
bool IsTemporaryOf(const TPathFileName& AName, const std::string& AEntry);
// Removes the temporaries of AName that no writer holds any more (left by a killed run). A
// writer holds a lock on its temporary for as long as it lives, which any process on any
// machine sharing the folder sees, whatever its process ids; a temporary whose lock cannot be
// tested (a file system without locks, no permission to read it) is left alone.
void RemoveStaleTemporaries(const TPathFileName& AName);

// The file operations of putting a file in place, as system calls do them on names of one folder
// (ADir, a folder's descriptor): 0 or an errno value.
struct TPlaceSteps {
  int (*RenameNoReplace)(int ADir, const char* AFrom, const char* ATo);
  int (*Link)(int ADir, const char* AFrom, const char* ATo);
  int (*Unlink)(int ADir, const char* AName);
  int (*Rename)(int ADir, const char* AFrom, const char* ATo);
  bool (*Taken)(int ADir, const char* AName);
};
// The system's operations.
const TPlaceSteps& SystemPlaceSteps();
// Renames AFrom to ATo in the folder ADir unless ATo is taken (EEXIST then). A file system that
// cannot rename without replacing gets a hard link (which refuses an existing name too) and the
// removal of AFrom; one without hard links a test of the name and a rename.
int PlaceNoReplace(int ADir, const std::string& AFrom, const std::string& ATo,
                   const TPlaceSteps& ASteps = SystemPlaceSteps());

// Commit's own failure: the temporary under its name is no longer the file written (another
// program removed or replaced it meanwhile). Nothing is put in place then.
constexpr int cTemporaryReplaced = ESTALE;
// The text of a failure of Commit: cTemporaryReplaced, a removed output folder (ENOENT), or the
// system's text.
std::string CommitErrorText(int AError);

// One output file from its preparation to its place. The output's folder is held open from the
// preparation on, so the output goes where the folder is when it is put in place, also after the
// folder was renamed. An output that is not put in place is removed when the object goes.
class TSafeOutput {
 public:
  TSafeOutput() = default;
  ~TSafeOutput();
  TSafeOutput(TSafeOutput&& AOther) noexcept;
  TSafeOutput& operator=(TSafeOutput&& AOther) noexcept;
  TSafeOutput(const TSafeOutput&) = delete;
  TSafeOutput& operator=(const TSafeOutput&) = delete;

  // Prepares writing AName: checks that every name it may take fits the file system, removes
  // stale temporaries of it and creates a new, empty temporary exclusively (never through a
  // link), locked for as long as the object holds it.
  // Whatever is under the name (a file, a link, a device node, a FIFO) is a name taken, dealt
  // with by the policy; a link is never followed. Only with ANamedDevice (the user named this
  // very output) is a character device, a FIFO or a socket that the name is written directly,
  // as is a block device when replacing; and a link of the system's own folders (/dev, /proc:
  // "/dev/stdout", "/dev/fd/1") is written through, never replaced: directly to a device, FIFO
  // or socket, and only when replacing to anything else (a file the shell opened).
  // 0, or why AName cannot be written, as an errno value: EEXIST (the name is taken and
  // opKeepExisting, or a named block device without opReplace), EISDIR (a folder),
  // ENAMETOOLONG (the name, or its free "-N" name, is longer than the file system takes), or
  // the error of opening the folder or creating the temporary.
  // Without ARemoveStale the stale temporaries of AName stay: a muxer's many files skip their
  // removal, as listing the folder for each file would make a long image sequence slow beyond
  // measure.
  int Prepare(const TPathFileName& AName, TOutputPolicy APolicy, bool ANamedDevice = false,
              bool ARemoveStale = true);
  // With opFreeName, names that count as taken when the name is chosen and when the output goes
  // in place (a batch's outputs not yet in place); set before Prepare.
  void SetReservedNames(std::vector<TPathFileName> ANames) { FReserved = std::move(ANames); }

  bool Direct() const { return FTemporary.empty(); }
  // The file to write: the temporary, or the name itself when written directly. The
  // temporary's name leads to it through the folder's descriptor while the object holds it, so
  // it stays valid when the folder is renamed and is short whatever the folder's path.
  const TPathFileName& WriteName() const { return Direct() ? FFileName : FWriteName; }
  // The temporary, open for reading and writing; -1 when written directly.
  int WriteHandle() const { return FFile; }
  // The bytes written to the temporary so far; -1 when written directly.
  long long WrittenSize() const;
  // The name the output gets: the first free one at preparation with opFreeName, the final one
  // after Commit, in the folder where it is then.
  const TPathFileName& FileName() const { return FFileName; }

  // Puts the temporary in place by the policy: 0 or an errno value (EEXIST with opKeepExisting
  // when the name was taken meanwhile, cTemporaryReplaced, ENOENT when the folder was removed).
  // A direct output is in place already.
  int Commit();
  // Removes the temporary (an output that is not to be kept), unless it is no longer ours.
  void Discard();
  // Flushes the entries of the output's folder to the disk.
  void SyncFolder() const;

 private:
  // The temporary under its name is still the file this object created.
  bool TemporaryIsOurs() const;
  void CloseHandles();

  TPathFileName FFolderPath;  // as given, with its trailing delimiter; empty for "."
  TPathFileName FLeaf;        // the file name asked for
  TPathFileName FFileName;
  TPathFileName FTemporary;  // the temporary's file name; empty when direct or once done
  TPathFileName FWriteName;
  int FFolder = -1;  // the output's folder
  int FFile = -1;    // the temporary, locked
  TOutputPolicy FPolicy = opReplace;
  long long FIndex = 0;  // opFreeName: the index of FFileName in the free-name sequence
  std::vector<TPathFileName> FReserved;
};

// Writes AData as the whole file AFileName through a TSafeOutput and flushes it to the disk:
// without AOverwrite an existing name (a dangling link included) is kept and the write fails; with
// it the name itself (a link, a FIFO, a device node) is replaced by a regular file, which then
// holds either its old contents or all of AData. A new
// file gets at most APermissions (less the umask). False with a message naming the file in
// AError; no temporary is left.
bool WriteFileSafely(const TPathFileName& AFileName, std::string_view AData, bool AOverwrite,
                     std::string& AError, unsigned APermissions = 0666);

// Makes the folder and every missing folder above it (at most APermissions less the umask): 0 or
// an errno value (ENOTDIR when a part of it is not a folder). An existing folder, or a link to
// one, is taken as it is.
int CreateFolders(const TPathFileName& AFolder, unsigned APermissions = 0777);

// Sets a file the program cannot use aside instead of removing it: renames it, in its folder, to
// its name with ASuffix, or the first free "-N" name of that (never replacing anything). 0 with
// the new name in ANewName, or an errno value.
int SetFileAside(const TPathFileName& AName, std::string_view ASuffix, TPathFileName& ANewName);

// A record file that only grows by whole lines (a journal): each line is written with one call
// at the end of the file and flushed to the disk before Append returns, so a kill loses at most
// the line being written, and nothing before it is ever rewritten. Replacing it as a whole goes
// through WriteFileSafely.
class TAppendOnlyFile {
 public:
  TAppendOnlyFile() = default;
  ~TAppendOnlyFile();
  TAppendOnlyFile(const TAppendOnlyFile&) = delete;
  TAppendOnlyFile& operator=(const TAppendOnlyFile&) = delete;

  // Opens AName for appending: a new file is created exclusively (at most 0666 less the umask), an
  // existing one must be a regular file (never reached through a link). False with a message
  // naming the file in AError.
  bool Open(const TPathFileName& AName, std::string& AError);
  bool IsOpen() const { return FFile >= 0; }
  // Appends the text and flushes it: 0 or an errno value.
  int Append(std::string_view AText);
  void Close();

 private:
  int FFile = -1;
};
