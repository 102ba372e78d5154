// SPDX-License-Identifier: GPL-3.0-or-later
// The safe output path's rules: same file on disk, the free-name sequence, temporaries and their
// owners, putting a file in place without replacing, and whole outputs on a real folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "SafeOutput.h"

namespace {

namespace fs = std::filesystem;

class TTempFolder {
 public:
  TTempFolder() {
    std::string pattern = (fs::temp_directory_path() / "vorandel-safe-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    FPath = pattern + "/";
  }
  ~TTempFolder() {
    std::error_code error;
    fs::remove_all(FPath, error);
  }
  std::string operator()(const std::string& AName) const { return FPath + AName; }
  std::string Write(const std::string& AName, const std::string& AText) const {
    std::ofstream(FPath + AName) << AText;
    return FPath + AName;
  }
  // Every entry with its kind and content: "name=text", "name->target", "name/" or "name|".
  std::set<std::string> Entries() const {
    std::set<std::string> entries;
    for (const auto& entry : fs::directory_iterator(FPath)) {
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

 private:
  std::string FPath;
};

TEST(SameFileOnDisk, SeesThroughEverySpelling) {
  TTempFolder dir;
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
  TTempFolder dir;
  dir.Write("clip.mp4", "x");
  fs::create_symlink(dir("missing"), dir("clip-1.mp4"));  // dangling: taken all the same
  fs::create_directory(dir("clip-2.mp4"));
  EXPECT_EQ(FirstFreeIndex(dir("clip.mp4")), 3);
  EXPECT_EQ(FirstFreeIndex(dir("other.mp4")), 0);
}

TEST(TemporaryName, NamesItsOwnerAndNothingElse) {
  EXPECT_EQ(TemporaryName("/out/clip.mp4", 4711, 0), "/out/.clip.mp4.4711.part");
  EXPECT_EQ(TemporaryName("/out/clip.mp4", 4711, 2), "/out/.clip.mp4.4711-2.part");
  EXPECT_EQ(TemporaryName("clip.mp4", 9, 0), ".clip.mp4.9.part");
  const std::pair<const char*, long> entries[] = {
      {".clip.mp4.4711.part", 4711}, {".clip.mp4.4711-2.part", 4711}, {".clip.mp4.part", -1},
      {".clip.mp4.x1.part", -1},     {".clip.mp4.12-.part", -1},      {"clip.mp4.12.part", -1},
      {".clip.mp4.12.partial", -1},  {".clip-1.mp4.12.part", -1},     {".clip.mp4.1.2.part", -1},
  };
  for (const auto& [entry, owner] : entries)
    EXPECT_EQ(TemporaryOwner("/out/clip.mp4", entry), owner) << entry;
  // A name too long for the file system once ".<pid>.part" is added is shortened.
  const std::string longName = "/out/" + std::string(250, 'a') + ".mp4";
  const std::string temporary = TemporaryName(longName, 4194304, 999);
  EXPECT_LE(fs::path(temporary).filename().string().size(), 255u);
  EXPECT_EQ(TemporaryOwner(longName, fs::path(temporary).filename()), 4194304);
}

// Fake file operations: each answers with its errno value and records that it ran.
struct TFakeSteps {
  static inline int RenameNoReplaceResult, LinkResult, RenameResult;
  static inline bool TakenResult;
  static inline std::string Calls;
  static TPlaceSteps Steps() {
    return {[](const char*, const char*) { return Calls += "renameat2 ", RenameNoReplaceResult; },
            [](const char*, const char*) { return Calls += "link ", LinkResult; },
            [](const char*) { return Calls += "unlink ", 0; },
            [](const char*, const char*) { return Calls += "rename ", RenameResult; },
            [](const char*) { return Calls += "taken ", TakenResult; }};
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
    EXPECT_EQ(PlaceNoReplace("a", "b", TFakeSteps::Steps()), c.Result) << c.Calls;
    EXPECT_EQ(TFakeSteps::Calls, c.Calls);
  }
}

// What is at the output's name before the run.
enum TBefore { bNothing, bFile, bDanglingLink, bLinkToFile, bFolder, bFifo };

void Make(const TTempFolder& ADir, TBefore ABefore) {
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
    case bFifo:
      ::mkfifo(ADir("out.mp4").c_str(), 0600);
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
    TTempFolder dir;
    fs::create_directory(dir("elsewhere"));
    Make(dir, c.Before);
    TSafeOutput output;
    ASSERT_EQ(output.Prepare(dir("out.mp4"), c.Policy), c.PrepareError);
    if (c.PrepareError == 0) {
      EXPECT_FALSE(output.Direct());
      EXPECT_EQ(output.WriteName(), TemporaryName(dir("out.mp4"), ::getpid(), 0));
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
  TTempFolder dir;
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
  TTempFolder dir;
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
  TTempFolder dir;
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

TEST(SafeOutput, StaleTemporariesOfTheNameGo) {
  TTempFolder dir;
  // A process that has ended, and one that runs (the test's parent).
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  const std::string stale = TemporaryName(dir("out.mp4"), ended, 0);
  const std::string staleSerial = TemporaryName(dir("out.mp4"), ended, 3);
  const std::string live = TemporaryName(dir("out.mp4"), ::getppid(), 0);
  const std::string otherName = TemporaryName(dir("other.mp4"), ended, 0);
  for (const std::string& name : {stale, staleSerial, live, otherName}) std::ofstream(name) << "x";
  TSafeOutput output;
  ASSERT_EQ(output.Prepare(dir("out.mp4"), opReplace), 0);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_FALSE(fs::exists(staleSerial));
  EXPECT_TRUE(fs::exists(live));
  EXPECT_TRUE(fs::exists(otherName));
}

TEST(SafeOutput, DevicesAndFifosAreWrittenDirectly) {
  TTempFolder dir;
  Make(dir, bFifo);
  fs::create_symlink("/dev/null", dir("null.mp4"));
  for (const std::string& name : {dir("out.mp4"), dir("null.mp4"), std::string("/dev/null")}) {
    for (TOutputPolicy policy : {opReplace, opKeepExisting, opFreeName}) {
      TSafeOutput output;
      ASSERT_EQ(output.Prepare(name, policy), 0) << name;
      EXPECT_TRUE(output.Direct());
      EXPECT_EQ(output.WriteName(), name);
      EXPECT_EQ(output.Commit(), 0);
    }
  }
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"out.mp4|", "null.mp4->/dev/null"}));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST(SafeOutput, CreationErrorsAreTheSystemsOwn) {
  TTempFolder dir;
  dir.Write("plain.txt", "x");
  TSafeOutput output;
  EXPECT_EQ(output.Prepare(dir("no/such/folder/x.avi"), opReplace), ENOENT);
  EXPECT_EQ(output.Prepare(dir("plain.txt/x.avi"), opFreeName), ENOTDIR);
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"plain.txt=x"});
}

TEST(AppendOnlyFile, GrowsByWholeLinesAndOpensNothingButARegularFile) {
  TTempFolder dir;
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
