// SPDX-License-Identifier: GPL-3.0-or-later
// The window's queue file: rows read back as written (names that are not UTF-8 too), every cut
// of a queue read as damaged and never as a shorter list, foreign and damaged files told apart
// and set aside beside themselves, and what a restored list makes of each row with what is on
// the disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>

#include "../platform/TempFolder.h"
#include "QueueFile.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& AName) {
  std::ifstream file(AName, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

TRowRecord Row(const std::string& AInput, TRowStatus AStatus) {
  TRowRecord row;
  row.Input = AInput;
  row.Status = AStatus;
  row.Facts.Opened = true;
  row.Facts.VideoWidth = 320;
  row.Facts.VideoHeight = 240;
  row.Facts.HasAudio = true;
  row.Facts.HasVideo = true;
  row.Facts.Duration = 5'040'000;
  row.Facts.FrameRateNum = 30000;
  row.Facts.FrameRateDen = 1001;
  return row;
}

// What the queue keeps of a row.
void ExpectSameRow(const TRowRecord& AGot, const TRowRecord& AWant) {
  EXPECT_EQ(AGot.Input, AWant.Input);
  EXPECT_EQ(AGot.SubFolder, AWant.SubFolder) << AWant.Input;
  EXPECT_EQ(AGot.Checked, AWant.Checked) << AWant.Input;
  EXPECT_EQ(AGot.Status, AWant.Status) << AWant.Input;
  EXPECT_EQ(AGot.Failure, AWant.Failure) << AWant.Input;
  EXPECT_EQ(AGot.Output, AWant.Output) << AWant.Input;
  EXPECT_EQ(AGot.Started, AWant.Started) << AWant.Input;
  const TProbeFacts &got = AGot.Facts, &want = AWant.Facts;
  EXPECT_EQ(std::tie(got.Opened, got.VideoWidth, got.VideoHeight, got.HasAudio, got.HasVideo,
                     got.Duration, got.FrameRateNum, got.FrameRateDen, got.Seekable),
            std::tie(want.Opened, want.VideoWidth, want.VideoHeight, want.HasAudio, want.HasVideo,
                     want.Duration, want.FrameRateNum, want.FrameRateDen, want.Seekable))
      << AWant.Input;
}

std::vector<TRowRecord> SampleRows() {
  TRowRecord done = Row("/in/a \"quoted\".rm", rsDone);
  done.Output = "/out/a \"quoted\".mp4";
  TRowRecord failed = Row("/in/b.rm", rsFail);
  failed.Failure = TFailure{fkOpenInput, -1094995529, "open input", "Invalid data\nfound"};
  failed.Checked = false;
  // Names that are no UTF-8 keep their bytes.
  TRowRecord converting = Row("/in/caf\xe9.wav", rsConverting);
  converting.SubFolder = "sub/caf\xe9";
  converting.Output = "/out/caf\xe9.mp4";
  converting.Started = 1'700'000'000;
  converting.Percent = 42;
  TRowRecord error = Row("/in/c.ram", rsError);
  error.Facts = TProbeFacts();
  error.Facts.Seekable = false;
  error.Failure = TFailure{fkOpenInput, 0, "probe", "No such file"};
  TRowRecord none = Row("/in/d.rmvb", rsNone);
  none.Facts.HasVideo = false;
  none.Facts.VideoWidth = none.Facts.VideoHeight = -1;
  none.Facts.Duration = -1;
  return {done,
          failed,
          converting,
          error,
          none,
          Row("/in/e.rm", rsAbort),
          Row("/in/f.rm", rsSkipped),
          Row("/in/g.rm", rsFailNoAudio)};
}

TEST(QueueFile, RowsReadBackAsWritten) {
  const std::vector<TRowRecord> rows = SampleRows();
  const TQueueRead read = ReadQueueText(QueueText(rows));
  ASSERT_EQ(read.State, qsRead) << read.Why;
  ASSERT_EQ(read.Rows.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) ExpectSameRow(read.Rows[i].Row, rows[i]);
  // An empty list is a list too.
  const TQueueRead empty = ReadQueueText(QueueText({}));
  EXPECT_EQ(empty.State, qsRead) << empty.Why;
  EXPECT_TRUE(empty.Rows.empty());
}

// A file cut anywhere (a copy cut short, a file system that lost its end) is never read as a
// shorter list: it is damaged or, cut inside its first line, foreign.
TEST(QueueFile, EveryCutOfAQueueIsRefused) {
  const std::string text = QueueText(SampleRows());
  const std::size_t headerEnd = text.find('\n');
  for (std::size_t size = 0; size < text.size(); ++size) {
    const TQueueRead read = ReadQueueText(std::string_view(text).substr(0, size));
    EXPECT_NE(read.State, qsRead) << "cut at " << size;
    if (size > headerEnd) {
      EXPECT_EQ(read.State, qsDamaged) << "cut at " << size;
    }
    EXPECT_TRUE(read.Rows.empty());
  }
}

TEST(QueueFile, DamagedAndForeignTextsAreToldApart) {
  const std::string header = "{\"vorandel-queue\":1,\"rows\":1}\n";
  std::string row = QueueText({Row("/in/a.rm", rsNone)});
  row = row.substr(row.find('\n') + 1);
  const struct {
    std::string Text;
    TQueueState State;
  } cases[] = {
      {header + row, qsRead},
      {"", qsDamaged},
      {"{\"vorandel-queue\":1,\"rows\":2}\n" + row, qsDamaged},  // a row lost
      {"{\"vorandel-queue\":1,\"rows\":0}\n" + row, qsDamaged},  // a row too many
      {"{\"vorandel-queue\":1}\n" + row, qsDamaged},             // no count
      {header + "{\"input\":\"/in/a.rm\"}\n", qsDamaged},        // a row without its members
      {header + "not json\n", qsDamaged},
      {header + "{\"input\":\"/in/a.rm\",\"checked\":\"yes\"" + row.substr(row.find(",\"status")),
       qsDamaged},
      {header + std::string(row).replace(row.find("null"), 4, "\"Finished\""), qsDamaged},
      {"{\"vorandel-queue\":2,\"rows\":1}\n" + row, qsForeign},  // a later version's
      {"\"Output Folder\"=\"/home/me\"\n", qsForeign},
      {"{\"input\":\"/in/a.rm\",\"status\":\"Done\"}\n", qsForeign},  // a journal
      {std::string("\x7f"
                   "ELF\x02\x01",
                   6),
       qsForeign},
  };
  for (const auto& c : cases) {
    const TQueueRead read = ReadQueueText(c.Text);
    EXPECT_EQ(read.State, c.State) << c.Text;
    EXPECT_EQ(read.Why.empty(), c.State == qsRead) << c.Text;
  }
}

TEST(QueueFile, ARestoredListTellsInterruptedRowsAndWhatIsOnTheDisk) {
  TTempFolder dir("queue");
  const std::time_t now = std::time(nullptr);
  // Done: its output is there with the size written down: passed over next time.
  TRowRecord done = Row(dir("a.rm"), rsDone);
  done.Output = dir.Write("a.mp4", "0123456789");
  // Done, but its output was changed since: converted again.
  TRowRecord changed = Row(dir("b.rm"), rsDone);
  changed.Output = dir.Write("b.mp4", "0123456789");
  // Killed while it converted, after its file went in place: that file is replaced.
  TRowRecord placed = Row(dir("c.rm"), rsConverting);
  placed.Output = dir.Write("c.mp4", "whole");
  placed.Started = now - 60;
  // Killed while it converted, with an older file of someone else under the name: kept.
  TRowRecord older = Row(dir("d.rm"), rsConverting);
  older.Output = dir.Write("d.mp4", "someone's");
  older.Started = now;
  const struct utimbuf longAgo { 1'000'000'000, 1'000'000'000 };
  ASSERT_EQ(::utime(older.Output.c_str(), &longAgo), 0);
  // Killed before anything went in place: converted again under its own name.
  TRowRecord nothing = Row(dir("e.rm"), rsConverting);
  nothing.Output = dir("e.mp4");
  nothing.Started = now;
  nothing.Failure = TFailure{fkWrite, 0, "", "an earlier reason"};
  // Killed after its conversion started, before its first progress.
  TRowRecord started = Row(dir("f.rm"), rsNone);
  started.Converting = true;
  started.Output = dir("f.mp4");
  started.Started = now;

  const TQueueRead read =
      ReadQueueText(QueueText({done, changed, placed, older, nothing, started}));
  ASSERT_EQ(read.State, qsRead) << read.Why;
  dir.Write("b.mp4", "01234");
  const std::vector<TRowRecord> rows = RestoredRows(read.Rows);
  ASSERT_EQ(rows.size(), 6u);
  const TFailure interrupted{fkInterrupted, 0, "", "Interrupted"};
  const struct {
    TRowStatus Status;
    std::optional<TFailure> Failure;
    std::string DoneEarlier, OwnEarlier;
  } want[] = {{rsDone, std::nullopt, done.Output, ""},
              {rsDone, std::nullopt, "", ""},
              {rsNone, interrupted, "", placed.Output},
              {rsNone, interrupted, "", ""},
              {rsNone, interrupted, "", ""},
              {rsNone, interrupted, "", ""}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].Status, want[i].Status) << rows[i].Input;
    EXPECT_EQ(rows[i].Failure, want[i].Failure) << rows[i].Input;
    EXPECT_EQ(rows[i].DoneEarlier, want[i].DoneEarlier) << rows[i].Input;
    EXPECT_EQ(rows[i].OwnEarlier, want[i].OwnEarlier) << rows[i].Input;
  }
}

TEST(QueueFile, UnconvertedRowsAreThoseTheBatchHasStillToDo) {
  const struct {
    TRowStatus Status;
    bool Unconverted;
  } cases[] = {{rsNone, true},     {rsConverting, true}, {rsAbort, true},  {rsDone, false},
               {rsSkipped, false}, {rsFail, false},      {rsError, false}, {rsFailNoAudio, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(HasUnconvertedRows({Row("/in/a.rm", rsDone), Row("/in/b.rm", c.Status)}),
              c.Unconverted)
        << RowStatusText(c.Status);
  }
  EXPECT_FALSE(HasUnconvertedRows({}));
}

TEST(QueueFile, TheFileIsWrittenWholeAndPrivate) {
  TTempFolder dir("queue");
  const std::string name = dir("state/vorandel/queue.jsonl");
  std::string error;
  ASSERT_TRUE(WriteQueueFile(name, SampleRows(), error)) << error;
  ASSERT_TRUE(WriteQueueFile(name, {Row("/in/a.rm", rsNone)}, error)) << error;
  struct stat st {};
  ASSERT_EQ(::stat(name.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const TQueueLoad load = LoadQueueFile(name);
  EXPECT_TRUE(load.LogLine.empty()) << load.LogLine;
  ASSERT_EQ(load.Rows.size(), 1u);
  // Nothing but the file is left in its folder (no temporary).
  EXPECT_EQ(std::distance(fs::directory_iterator(dir("state/vorandel")), fs::directory_iterator()),
            1);
  // No file: no rows, nothing to say.
  const TQueueLoad missing = LoadQueueFile(dir("none.jsonl"));
  EXPECT_TRUE(missing.Rows.empty());
  EXPECT_TRUE(missing.LogLine.empty());
}

// A damaged or foreign file is renamed beside itself, never removed nor written over, and the
// log says where it went.
TEST(QueueFile, AFileThatIsNoQueueIsSetAside) {
  TTempFolder dir("queue");
  const std::string queue = dir("queue.jsonl");
  const std::string torn = QueueText(SampleRows()).substr(0, 200);
  const struct {
    std::string Text;
    std::string Aside;
  } cases[] = {{torn, "queue.jsonl.damaged"},
               {"someone's notes\n", "queue.jsonl.foreign"},
               {torn, "queue.jsonl.damaged-1"}};
  for (const auto& c : cases) {
    dir.Write("queue.jsonl", c.Text);
    const TQueueLoad load = LoadQueueFile(queue);
    EXPECT_TRUE(load.Rows.empty());
    EXPECT_TRUE(load.Writable);
    EXPECT_NE(load.LogLine.find(dir(c.Aside)), std::string::npos) << load.LogLine;
    EXPECT_FALSE(fs::exists(queue));
    EXPECT_EQ(ReadAll(dir(c.Aside)), c.Text);
  }
  // Anything but a regular file is set aside too, and a FIFO does not hold the reading.
  ASSERT_EQ(::mkfifo(queue.c_str(), 0600), 0);
  const TQueueLoad fifo = LoadQueueFile(queue);
  EXPECT_TRUE(fifo.Rows.empty());
  EXPECT_TRUE(fs::is_fifo(dir("queue.jsonl.foreign-1"))) << fifo.LogLine;
}

// A file that cannot be set aside is left as it is, and the session does not write over it.
TEST(QueueFile, AFileThatCannotBeSetAsideIsNotWrittenOver) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
  TTempFolder dir("queue");
  dir.Write("queue.jsonl", "someone's notes\n");
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0500), 0);
  const TQueueLoad load = LoadQueueFile(dir("queue.jsonl"));
  ::chmod(dir.Path().c_str(), 0700);
  EXPECT_FALSE(load.Writable);
  EXPECT_NE(load.LogLine.find("not kept"), std::string::npos) << load.LogLine;
  EXPECT_EQ(ReadAll(dir("queue.jsonl")), "someone's notes\n");
}

TEST(QueueFile, TheFileIsInTheUsersStateFolder) {
  const char* oldState = std::getenv("XDG_STATE_HOME");
  const std::string keptState = oldState ? oldState : "";
  const char* oldHome = std::getenv("HOME");
  const std::string keptHome = oldHome ? oldHome : "";
  const struct {
    const char* State;
    const char* Home;
    std::string Name;
  } cases[] = {{"/s", "/h", "/s/vorandel/queue.jsonl"},
               {"relative", "/h", "/h/.local/state/vorandel/queue.jsonl"},
               {nullptr, "/h/", "/h/.local/state/vorandel/queue.jsonl"},
               {nullptr, nullptr, ""}};
  for (const auto& c : cases) {
    c.State ? ::setenv("XDG_STATE_HOME", c.State, 1) : ::unsetenv("XDG_STATE_HOME");
    c.Home ? ::setenv("HOME", c.Home, 1) : ::unsetenv("HOME");
    EXPECT_EQ(QueueFileName(), c.Name) << (c.State ? c.State : "-");
  }
  oldState ? ::setenv("XDG_STATE_HOME", keptState.c_str(), 1) : ::unsetenv("XDG_STATE_HOME");
  oldHome ? ::setenv("HOME", keptHome.c_str(), 1) : ::unsetenv("HOME");
}

}  // namespace
