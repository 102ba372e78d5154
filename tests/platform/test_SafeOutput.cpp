// SPDX-License-Identifier: GPL-3.0-or-later
// The safe output path's rules: same file on disk, the free-name sequence, temporaries and their
// owners, putting a file in place without replacing, and whole outputs on a real folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "LoopDevice.h"
#include "SafeOutput.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

class TSafeFolder : public TTempFolder {
 public:
  TSafeFolder() : TTempFolder("safe") {}
  // Every entry with its kind and content: "name=text", "name->target", "name/" or "name|".
  std::set<std::string> Entries() const {
    std::set<std::string> entries;
    for (const auto& entry : fs::directory_iterator(Path())) {
      const std::string name = entry.path().filename();
      const fs::file_status status = fs::symlink_status(entry.path());
      if (fs::is_symlink(status))
        entries.insert(name + "->" + fs::read_symlink(entry.path()).string());
      else if (fs::is_directory(status))
        entries.insert(name + "/");
      else if (fs::is_fifo(status))
        entries.insert(name + "|");
      else
        entries.insert(name + "=" + Read(entry.path()));
    }
    return entries;
  }
  static std::string Read(const fs::path& APath) {
    std::ifstream in(APath);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST(SameFileOnDisk, SeesThroughEverySpelling) {
  TSafeFolder dir;
  const std::string file = dir.Write("clip.mp4", "x");
  dir.Write("other.mp4", "x");
  fs::create_directory(dir("sub"));
  fs::create_symlink(file, dir("link.mp4"));
  fs::create_hard_link(file, dir("hard.mp4"));
  fs::create_symlink(dir("missing.mp4"), dir("dangling.mp4"));
  const std::pair<std::string, bool> cases[] = {
      {file, true},
      {dir("sub/../clip.mp4"), true},
      {dir("/clip.mp4"), true},  // "//"
      {dir("./sub/../link.mp4"), true},
      {dir("hard.mp4"), true},
      {dir("other.mp4"), false},
      {dir("missing.mp4"), false},
      {dir("dangling.mp4"), false},
  };
  for (const auto& [name, same] : cases) EXPECT_EQ(SameFileOnDisk(name, file), same) << name;
  EXPECT_FALSE(SameFileOnDisk(dir("missing.mp4"), dir("missing.mp4")));
}

TEST(NumberedName, InsertsTheNumberBeforeTheExtension) {
  const std::tuple<const char*, long long, const char*> cases[] = {
      {"/out/clip.mp4", 0, "/out/clip.mp4"},     {"/out/clip.mp4", 1, "/out/clip-1.mp4"},
      {"/out/clip.mp4", 12, "/out/clip-12.mp4"}, {"/out/clip", 2, "/out/clip-2"},
      {"/o.d/clip", 1, "/o.d/clip-1"},           {"clip.tar.gz", 1, "clip.tar-1.gz"},
  };
  for (const auto& [name, index, numbered] : cases)
    EXPECT_EQ(NumberedName(name, index), numbered) << name << " " << index;
}

TEST(NumberedName, FirstFreeIndexCountsEveryKindOfEntry) {
  TSafeFolder dir;
  dir.Write("clip.mp4", "x");
  fs::create_symlink(dir("missing"), dir("clip-1.mp4"));  // dangling: taken all the same
  fs::create_directory(dir("clip-2.mp4"));
  EXPECT_EQ(FirstFreeIndex(dir("clip.mp4")), 3);
  EXPECT_EQ(FirstFreeIndex(dir("other.mp4")), 0);
}

TEST(TemporaryName, NamesItsOutputAndNothingElse) {
  EXPECT_EQ(TemporaryName("/out/clip.mp4", 4711, 0), "/out/.clip.mp4.4711.part");
  EXPECT_EQ(TemporaryName("/out/clip.mp4", 4711, 2), "/out/.clip.mp4.4711-2.part");
  EXPECT_EQ(TemporaryName("clip.mp4", 9, 0), ".clip.mp4.9.part");
  const std::pair<const char*, bool> entries[] = {
      {".clip.mp4.4711.part", true},   {".clip.mp4.4711-2.part", true},
      {".clip.mp4.part", false},       {".clip.mp4.x1.part", false},
      {".clip.mp4.12-.part", false},   {"clip.mp4.12.part", false},
      {".clip.mp4.12.partial", false}, {".clip-1.mp4.12.part", false},
      {".clip.mp4.1.2.part", false},
  };
  for (const auto& [entry, temporary] : entries)
    EXPECT_EQ(IsTemporaryOf("/out/clip.mp4", entry), temporary) << entry;
  // A name too long for the file system once ".<pid>.part" is added is shortened.
  const std::string longName = "/out/" + std::string(250, 'a') + ".mp4";
  const std::string temporary = TemporaryName(longName, 4194304, 999);
  EXPECT_LE(fs::path(temporary).filename().string().size(), 255u);
  EXPECT_TRUE(IsTemporaryOf(longName, fs::path(temporary).filename()));
}

// Fake file operations: each answers with its errno value and records that it ran.
struct TFakeSteps {
  static inline int RenameNoReplaceResult, LinkResult, RenameResult;
  static inline bool TakenResult;
  static inline std::string Calls;
  static TPlaceSteps Steps() {
    return {
        [](int, const char*, const char*) { return Calls += "renameat2 ", RenameNoReplaceResult; },
        [](int, const char*, const char*) { return Calls += "link ", LinkResult; },
        [](int, const char*) { return Calls += "unlink ", 0; },
        [](int, const char*, const char*) { return Calls += "rename ", RenameResult; },
        [](int, const char*) { return Calls += "taken ", TakenResult; }};
  }
};

TEST(PlaceNoReplace, FallsBackStepByStepAndNeverReplaces) {
  struct TCase {
    int RenameNoReplace, Link;
    bool Taken;
    int Rename;
    int Result;
    const char* Calls;
  };
  const TCase cases[] = {
      {0, 0, false, 0, 0, "renameat2 "},
      {EEXIST, 0, false, 0, EEXIST, "renameat2 "},
      {EACCES, 0, false, 0, EACCES, "renameat2 "},
      // No RENAME_NOREPLACE on this file system: a hard link, then the temporary goes.
      {EINVAL, 0, false, 0, 0, "renameat2 link unlink "},
      {ENOSYS, EEXIST, false, 0, EEXIST, "renameat2 link "},
      {EINVAL, EXDEV, false, 0, EXDEV, "renameat2 link "},
      // No hard links either: the name is tested, then renamed.
      {EINVAL, EPERM, false, 0, 0, "renameat2 link taken rename "},
      {ENOTSUP, ENOTSUP, true, 0, EEXIST, "renameat2 link taken "},
      {EINVAL, EPERM, false, EROFS, EROFS, "renameat2 link taken rename "},
  };
  for (const TCase& c : cases) {
    TFakeSteps::RenameNoReplaceResult = c.RenameNoReplace;
    TFakeSteps::LinkResult = c.Link;
    TFakeSteps::TakenResult = c.Taken;
    TFakeSteps::RenameResult = c.Rename;
    TFakeSteps::Calls.clear();
    EXPECT_EQ(PlaceNoReplace(AT_FDCWD, "a", "b", TFakeSteps::Steps()), c.Result) << c.Calls;
    EXPECT_EQ(TFakeSteps::Calls, c.Calls);
  }
}

// What is at the output's name before the run.
enum TBefore { bNothing, bFile, bDanglingLink, bLinkToFile, bFolder };

void Make(const TSafeFolder& ADir, TBefore ABefore) {
  switch (ABefore) {
    case bNothing:
      break;
    case bFile:
      ADir.Write("out.mp4", "old");
      break;
    case bDanglingLink:
      fs::create_symlink("elsewhere/x.mp4", ADir("out.mp4"));
      break;
    case bLinkToFile:
      ADir.Write("target.mp4", "target");
      fs::create_symlink("target.mp4", ADir("out.mp4"));
      break;
    case bFolder:
      fs::create_directory(ADir("out.mp4"));
      break;
  }
}

TEST(SafeOutput, WhatEachPolicyLeavesInTheFolder) {
  struct TCase {
    TBefore Before;
    TOutputPolicy Policy;
    int PrepareError;
    const char* Final;            // the name the output gets
    std::set<std::string> After;  // after writing "new" and putting it in place
  };
  const std::string dangling = "out.mp4->elsewhere/x.mp4", link = "out.mp4->target.mp4";
  const TCase cases[] = {
      {bNothing, opReplace, 0, "out.mp4", {"out.mp4=new"}},
      {bNothing, opKeepExisting, 0, "out.mp4", {"out.mp4=new"}},
      {bNothing, opFreeName, 0, "out.mp4", {"out.mp4=new"}},
      {bFile, opReplace, 0, "out.mp4", {"out.mp4=new"}},
      {bFile, opKeepExisting, EEXIST, "", {"out.mp4=old"}},
      {bFile, opFreeName, 0, "out-1.mp4", {"out.mp4=old", "out-1.mp4=new"}},
      // A link is replaced itself, never followed: its target is neither made nor changed.
      {bDanglingLink, opReplace, 0, "out.mp4", {"out.mp4=new"}},
      {bDanglingLink, opKeepExisting, EEXIST, "", {dangling}},
      {bDanglingLink, opFreeName, 0, "out-1.mp4", {dangling, "out-1.mp4=new"}},
      {bLinkToFile, opReplace, 0, "out.mp4", {"out.mp4=new", "target.mp4=target"}},
      {bLinkToFile, opKeepExisting, EEXIST, "", {link, "target.mp4=target"}},
      {bLinkToFile, opFreeName, 0, "out-1.mp4", {link, "target.mp4=target", "out-1.mp4=new"}},
      {bFolder, opReplace, EISDIR, "", {"out.mp4/"}},
      {bFolder, opKeepExisting, EISDIR, "", {"out.mp4/"}},
      {bFolder, opFreeName, 0, "out-1.mp4", {"out.mp4/", "out-1.mp4=new"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "before " << c.Before << ", policy " << c.Policy);
    TSafeFolder dir;
    fs::create_directory(dir("elsewhere"));
    Make(dir, c.Before);
    TSafeOutput output;
    ASSERT_EQ(output.Prepare(dir("out.mp4"), c.Policy), c.PrepareError);
    if (c.PrepareError == 0) {
      EXPECT_FALSE(output.Direct());
      EXPECT_TRUE(fs::equivalent(output.WriteName(), TemporaryName(dir("out.mp4"), ::getpid(), 0)));
      EXPECT_EQ(fs::file_size(output.WriteName()), 0u) << "created empty";
      std::ofstream(output.WriteName()) << "new";
      EXPECT_EQ(output.Commit(), 0);
      EXPECT_EQ(output.FileName(), dir(c.Final));
    }
    std::set<std::string> after = dir.Entries();
    after.erase("elsewhere/");
    EXPECT_EQ(after, c.After);
    EXPECT_TRUE(fs::is_empty(dir("elsewhere")));
  }
}

TEST(SafeOutput, NameTakenMeanwhile) {
  TSafeFolder dir;
  // Free name: the next free one.
  TSafeOutput free;
  ASSERT_EQ(free.Prepare(dir("out.mp4"), opFreeName), 0);
  EXPECT_EQ(free.FileName(), dir("out.mp4"));
  dir.Write("out.mp4", "other");
  dir.Write("out-1.mp4", "other");
  std::ofstream(free.WriteName()) << "new";
  EXPECT_EQ(free.Commit(), 0);
  EXPECT_EQ(free.FileName(), dir("out-2.mp4"));
  // Keeping the name: the output fails; its temporary goes with the object.
  {
    TSafeOutput keep;
    ASSERT_EQ(keep.Prepare(dir("keep.mp4"), opKeepExisting), 0);
    fs::create_symlink(dir("nowhere"), dir("keep.mp4"));
    EXPECT_EQ(keep.Commit(), EEXIST);
  }
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"out.mp4=other", "out-1.mp4=other",
                                                  "out-2.mp4=new", "keep.mp4->" + dir("nowhere")}));
}

// Names reserved for other outputs (a batch's rows not yet in place) count as taken, when the
// name is chosen and when the output goes in place, in any spelling of the folder.
TEST(SafeOutput, ReservedNamesAreNeverTaken) {
  TSafeFolder dir;
  const std::vector<TPathFileName> reserved{dir("out.mp4"), dir("") + "/./out-2.mp4"};
  EXPECT_EQ(FirstFreeIndex(dir("out.mp4"), reserved), 1);
  TSafeOutput output;
  output.SetReservedNames(reserved);
  ASSERT_EQ(output.Prepare(dir("out.mp4"), opFreeName), 0);
  EXPECT_EQ(output.FileName(), dir("out-1.mp4"));
  dir.Write("out-1.mp4", "other");
  std::ofstream(output.WriteName()) << "new";
  EXPECT_EQ(output.Commit(), 0);
  EXPECT_EQ(output.FileName(), dir("out-3.mp4"));
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"out-1.mp4=other", "out-3.mp4=new"}));
}

TEST(SafeOutput, TemporariesAreOwnAndRemovedUnlessCommitted) {
  TSafeFolder dir;
  {
    TSafeOutput first, second;
    ASSERT_EQ(first.Prepare(dir("out.mp4"), opReplace), 0);
    ASSERT_EQ(second.Prepare(dir("out.mp4"), opReplace), 0);
    EXPECT_NE(first.WriteName(), second.WriteName()) << "two outputs of one name in one process";
    TSafeOutput moved = std::move(second);
    EXPECT_EQ(dir.Entries().size(), 2u);
    first.Discard();
    EXPECT_EQ(dir.Entries().size(), 1u);
  }
  EXPECT_TRUE(dir.Entries().empty());
}

// A process that holds a write lock on a file until it is told to go, as a writer in another
// PID namespace or on another machine would: its process id means nothing here.
class TLockHolder {
 public:
  explicit TLockHolder(const std::string& AFile) {
    int ready[2], go[2];
    if (::pipe(ready) != 0 || ::pipe(go) != 0) throw std::runtime_error("pipe");
    FChild = ::fork();
    if (FChild == 0) {
      const int file = ::open(AFile.c_str(), O_RDWR);
      struct flock lock {};
      lock.l_type = F_WRLCK;
      const char locked = file >= 0 && ::fcntl(file, F_OFD_SETLK, &lock) == 0 ? 'y' : 'n';
      (void)!::write(ready[1], &locked, 1);
      char end;
      (void)!::read(go[0], &end, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(go[0]);
    FGo = go[1];
    char locked = 'n';
    (void)!::read(ready[0], &locked, 1);
    ::close(ready[0]);
    if (locked != 'y') throw std::runtime_error("no lock on " + AFile);
  }
  ~TLockHolder() {
    // A byte, not the pipe's end: later holders' processes hold copies of this pipe.
    (void)!::write(FGo, "x", 1);
    ::close(FGo);
    ::waitpid(FChild, nullptr, 0);
  }

 private:
  pid_t FChild = -1;
  int FGo = -1;
};

// A temporary is stale when no writer holds its lock, whatever process id its name carries: one
// named after a process that runs may be left by another namespace's killed run, and one named
// after an ended process may be written by a process of another namespace.
TEST(SafeOutput, StaleTemporariesAreThoseNoWriterHolds) {
  TSafeFolder dir;
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  const struct {
    const char* What;
    std::string Name;
    bool Held;
    bool Removed;
  } cases[] = {
      {"named after an ended process, held", TemporaryName(dir("out.mp4"), ended, 0), true, false},
      {"named after an ended process, not held", TemporaryName(dir("out.mp4"), ended, 3), false,
       true},
      {"named after a running process, not held", TemporaryName(dir("out.mp4"), ::getppid(), 0),
       false, true},
      {"named after a running process, held", TemporaryName(dir("out.mp4"), ::getppid(), 1), true,
       false},
      {"another output's", TemporaryName(dir("other.mp4"), ended, 0), false, false},
  };
  std::vector<std::unique_ptr<TLockHolder>> holders;
  for (const auto& c : cases) {
    std::ofstream(c.Name) << "x";
    if (c.Held) holders.push_back(std::make_unique<TLockHolder>(c.Name));
  }
  // One of this process's own outputs of the name, live too.
  TSafeOutput own;
  ASSERT_EQ(own.Prepare(dir("out.mp4"), opReplace), 0);
  TSafeOutput output;
  ASSERT_EQ(output.Prepare(dir("out.mp4"), opReplace), 0);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(c.Name), !c.Removed) << c.What;
  EXPECT_TRUE(fs::exists(own.WriteName()));
  // A muxer's many files leave stale temporaries alone (the folder is not listed for each).
  const std::string left = TemporaryName(dir("out.mp4"), ended, 7);
  std::ofstream(left) << "x";
  TSafeOutput nested;
  ASSERT_EQ(nested.Prepare(dir("out.mp4"), opReplace, false, false), 0);
  EXPECT_TRUE(fs::exists(left));
  // Once the holders are gone, their temporaries are stale too.
  holders.clear();
  RemoveStaleTemporaries(dir("out.mp4"));
  for (const auto& c : cases) {
    if (c.Held) {
      EXPECT_FALSE(fs::exists(c.Name)) << c.What;
    }
  }
  EXPECT_TRUE(fs::exists(own.WriteName()));
  EXPECT_TRUE(fs::exists(output.WriteName()));
}

// The temporary under its name must still be the file written when it is put in place: one that
// another program removed or replaced is never placed, and what replaced it is left alone.
TEST(SafeOutput, ATemporaryReplacedMeanwhileIsNeverPlaced) {
  const struct {
    const char* What;
    bool Replace;  // else removed
  } cases[] = {{"replaced", true}, {"removed", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TSafeFolder dir;
    TSafeOutput output;
    ASSERT_EQ(output.Prepare(dir("out.mp4"), opReplace), 0);
    std::ofstream(output.WriteName()) << "ours";
    const std::string temporary = TemporaryName(dir("out.mp4"), ::getpid(), 0);
    fs::remove(temporary);
    if (c.Replace) dir.Write(fs::path(temporary).filename(), "theirs");
    EXPECT_EQ(output.WrittenSize(), 4) << "the bytes written are still known";
    EXPECT_EQ(output.Commit(), cTemporaryReplaced);
    output.Discard();
    std::set<std::string> expected;
    if (c.Replace) expected.insert(fs::path(temporary).filename().string() + "=theirs");
    EXPECT_EQ(dir.Entries(), expected);
  }
}

// The output's folder renamed while the output is written: the output goes where the folder is
// now and names itself there. A removed folder fails with its own reason.
TEST(SafeOutput, TheOutputFollowsItsFolder) {
  TSafeFolder dir;
  fs::create_directory(dir("a"));
  TSafeOutput output;
  ASSERT_EQ(output.Prepare(dir("a/out.mp4"), opKeepExisting), 0);
  fs::rename(dir("a"), dir("b"));
  std::ofstream(output.WriteName()) << "new";
  EXPECT_EQ(output.Commit(), 0);
  EXPECT_TRUE(fs::equivalent(output.FileName(), dir("b/out.mp4"))) << output.FileName();
  EXPECT_EQ(TSafeFolder::Read(dir("b/out.mp4")), "new");
  EXPECT_EQ(TSafeFolder::Read(output.FileName()), "new");

  fs::create_directory(dir("c"));
  TSafeOutput removed;
  ASSERT_EQ(removed.Prepare(dir("c/out.mp4"), opReplace), 0);
  fs::remove_all(dir("c"));
  const int error = removed.Commit();
  EXPECT_EQ(error, ENOENT);
  EXPECT_EQ(CommitErrorText(error), "its folder was removed while it was written");
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"b/"}));
}

// Names the file system cannot take are refused before anything is written: the name itself,
// and the free "-N" name of a name just short enough. A path just short enough for the system
// is written, although the temporary's own path would be longer.
TEST(SafeOutput, NameLengthsAreCheckedFirst) {
  TSafeFolder dir;
  const std::string longest = std::string(251, 'a') + ".mp4";  // 255 bytes
  dir.Write(longest, "old");
  for (TOutputPolicy policy : {opReplace, opKeepExisting, opFreeName}) {
    TSafeOutput tooLong;
    EXPECT_EQ(tooLong.Prepare(dir("b" + longest), policy), ENAMETOOLONG) << policy;
  }
  TSafeOutput numbered;
  EXPECT_EQ(numbered.Prepare(dir(longest), opFreeName), ENAMETOOLONG);
  EXPECT_EQ(dir.Entries(), std::set<std::string>{longest + "=old"});

  // A folder path that leaves 4091 bytes for the whole name (4096 with the end of the text).
  std::string folder = dir("");
  // The file's own name short enough not to be shortened in the temporary's.
  while (folder.size() < 4091 - 100) {
    folder += std::string(std::min<std::size_t>(200, 4091 - 100 - folder.size()), 'd') + "/";
    fs::create_directory(folder);
  }
  const std::string name = folder + std::string(4091 - folder.size() - 4, 'n') + ".mp4";
  ASSERT_EQ(name.size(), 4091u);
  TSafeOutput deep;
  ASSERT_EQ(deep.Prepare(name, opKeepExisting), 0);
  std::ofstream(deep.WriteName()) << "deep";
  EXPECT_EQ(deep.Commit(), 0);
  EXPECT_EQ(deep.FileName(), name);
  EXPECT_EQ(TSafeFolder::Read(name), "deep");
}

// What is under the output's name, besides a plain file.
enum TSpecial {
  sLinkToDevNull,   // a link in the output's folder to /dev/null
  sFifo,            // a FIFO of that name
  sLinkToFifo,      // a link in the output's folder to a FIFO elsewhere
  sSystemLinkFifo,  // a link the system made to a FIFO: /proc/self/fd/N
  sSystemLinkFile,  // a link the system made to an open file (a shell's "> file")
  sDevNull,         // /dev/null itself
};

// A device, FIFO or socket is written directly only when the user named it as the output (option
// text), and only when the name is that device itself or a link the system made to it; a link
// in an output folder is never followed. Otherwise the name is one taken like any other. A link
// the system made is never replaced: to an open file it is written through when replacing.
TEST(SafeOutput, DevicesAreWrittenOnlyWhenNamedAndLinksNeverFollowed) {
  struct TCase {
    TSpecial Special;
    bool Named;
    TOutputPolicy Policy;
    int PrepareError;
    bool Direct;
    const char* Final;  // with a temporary: the name it gets, "" for the name asked for
  };
  const TCase cases[] = {
      {sLinkToDevNull, false, opReplace, 0, false, ""},
      {sLinkToDevNull, false, opKeepExisting, EEXIST, false, ""},
      {sLinkToDevNull, false, opFreeName, 0, false, "out-1.mp4"},
      {sLinkToDevNull, true, opReplace, 0, false, ""},
      {sLinkToDevNull, true, opKeepExisting, EEXIST, false, ""},
      {sFifo, false, opReplace, 0, false, ""},
      {sFifo, false, opKeepExisting, EEXIST, false, ""},
      {sFifo, false, opFreeName, 0, false, "out-1.mp4"},
      {sFifo, true, opReplace, 0, true, ""},
      {sFifo, true, opKeepExisting, 0, true, ""},
      {sLinkToFifo, false, opFreeName, 0, false, "out-1.mp4"},
      {sLinkToFifo, true, opKeepExisting, EEXIST, false, ""},
      {sLinkToFifo, true, opReplace, 0, false, ""},
      {sSystemLinkFifo, true, opKeepExisting, 0, true, ""},
      {sSystemLinkFifo, true, opReplace, 0, true, ""},
      {sSystemLinkFile, true, opKeepExisting, EEXIST, false, ""},
      {sSystemLinkFile, true, opReplace, 0, true, ""},
      {sDevNull, true, opKeepExisting, 0, true, ""},
      {sDevNull, true, opReplace, 0, true, ""},
      {sDevNull, false, opKeepExisting, EEXIST, false, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "special " << c.Special << (c.Named ? ", named" : "")
                                    << ", policy " << c.Policy);
    TSafeFolder dir;
    fs::create_directory(dir("elsewhere"));
    ASSERT_EQ(::mkfifo(dir("elsewhere/fifo").c_str(), 0600), 0);
    // Open both ends without blocking, so that /proc/self/fd/N leads to the FIFO.
    const int reader = ::open(dir("elsewhere/fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const int opened = ::open(dir("elsewhere/opened").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(opened, 0);
    std::string name = dir("out.mp4");
    switch (c.Special) {
      case sLinkToDevNull:
        fs::create_symlink("/dev/null", name);
        break;
      case sFifo:
        ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
        break;
      case sLinkToFifo:
        fs::create_symlink(dir("elsewhere/fifo"), name);
        break;
      case sSystemLinkFifo:
        name = "/proc/self/fd/" + std::to_string(reader);
        break;
      case sSystemLinkFile:
        name = "/proc/self/fd/" + std::to_string(opened);
        break;
      case sDevNull:
        name = "/dev/null";
        break;
    }
    const std::set<std::string> before = dir.Entries();
    TSafeOutput output;
    ASSERT_EQ(output.Prepare(name, c.Policy, c.Named), c.PrepareError);
    if (c.PrepareError == 0) {
      EXPECT_EQ(output.Direct(), c.Direct);
    }
    if (c.PrepareError == 0 && c.Direct) {
      EXPECT_EQ(output.WriteName(), name);
      EXPECT_EQ(output.Commit(), 0);
      EXPECT_EQ(dir.Entries(), before) << "nothing of the folder changed";
    } else if (c.PrepareError == 0) {
      std::ofstream(output.WriteName()) << "new";
      EXPECT_EQ(output.Commit(), 0);
      const std::string final = *c.Final ? dir(c.Final) : name;
      EXPECT_EQ(output.FileName(), final);
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(final)));
      EXPECT_EQ(TSafeFolder::Read(final), "new");
    } else {
      EXPECT_EQ(dir.Entries(), before);
    }
    EXPECT_TRUE(fs::is_fifo(dir("elsewhere/fifo")));
    ::close(reader);
    ::close(opened);
  }
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// A block device (a loop device over a small image file, never a real disk) behind a link in the
// output folder is never written: replacing replaces the link. Named as it is, it is written only
// when replacing.
TEST(SafeOutput, ABlockDeviceIsNeverWrittenThroughALink) {
  if (::geteuid() != 0) GTEST_SKIP() << "a loop device needs root";
  TSafeFolder dir;
  const std::string image = dir("disk.img");
  std::ofstream(image) << std::string(1 << 20, 'i');
  const std::string device = AttachLoopDevice(image);
  if (device.empty()) GTEST_SKIP() << "no loop device could be attached (losetup)";
  fs::create_symlink(device, dir("out.mp4"));
  for (bool named : {false, true}) {
    TSafeOutput output;
    ASSERT_EQ(output.Prepare(dir("out.mp4"), opKeepExisting, named), EEXIST) << named;
  }
  TSafeOutput kept;
  EXPECT_EQ(kept.Prepare(device, opKeepExisting, true), EEXIST);
  TSafeOutput replaced;
  ASSERT_EQ(replaced.Prepare(dir("out.mp4"), opReplace, true), 0);
  EXPECT_FALSE(replaced.Direct());
  std::ofstream(replaced.WriteName()) << "new";
  EXPECT_EQ(replaced.Commit(), 0);
  EXPECT_EQ(dir.Read(dir("out.mp4")), "new");
  TSafeOutput direct;
  ASSERT_EQ(direct.Prepare(device, opReplace, true), 0);
  EXPECT_TRUE(direct.Direct());
  EXPECT_TRUE(DetachLoopDevice(device));
  EXPECT_EQ(TSafeFolder::Read(image), std::string(1 << 20, 'i'));
}

TEST(SafeOutput, CreationErrorsAreTheSystemsOwn) {
  TSafeFolder dir;
  dir.Write("plain.txt", "x");
  TSafeOutput output;
  EXPECT_EQ(output.Prepare(dir("no/such/folder/x.avi"), opReplace), ENOENT);
  EXPECT_EQ(output.Prepare(dir("plain.txt/x.avi"), opFreeName), ENOTDIR);
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"plain.txt=x"});
}

TEST(AppendOnlyFile, GrowsByWholeLinesAndOpensNothingButARegularFile) {
  TSafeFolder dir;
  std::string error;
  {
    TAppendOnlyFile journal;
    ASSERT_TRUE(journal.Open(dir("new.jsonl"), error)) << error;
    EXPECT_EQ(journal.Append("one\n"), 0);
    EXPECT_EQ(journal.Append("two\n"), 0);
  }
  {
    // An existing file is appended to, never truncated.
    TAppendOnlyFile journal;
    ASSERT_TRUE(journal.Open(dir("new.jsonl"), error)) << error;
    EXPECT_EQ(journal.Append("three\n"), 0);
  }
  dir.Write("target.txt", "kept");
  fs::create_symlink(dir("target.txt"), dir("link.jsonl"));
  fs::create_symlink(dir("nowhere"), dir("dangling.jsonl"));
  fs::create_directory(dir("folder.jsonl"));
  ASSERT_EQ(::mkfifo(dir("fifo.jsonl").c_str(), 0600), 0);
  for (const char* name : {"link.jsonl", "dangling.jsonl", "folder.jsonl", "fifo.jsonl"}) {
    TAppendOnlyFile refused;
    error.clear();
    EXPECT_FALSE(refused.Open(dir(name), error)) << name;
    EXPECT_TRUE(error.starts_with(dir(name) + ": ")) << error;
    EXPECT_FALSE(refused.IsOpen());
    EXPECT_EQ(refused.Append("x\n"), EBADF);
  }
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"new.jsonl=one\ntwo\nthree\n", "target.txt=kept",
                                                  "link.jsonl->" + dir("target.txt"),
                                                  "dangling.jsonl->" + dir("nowhere"),
                                                  "folder.jsonl/", "fifo.jsonl|"}));
}

}  // namespace
