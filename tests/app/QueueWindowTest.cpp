// SPDX-License-Identifier: GPL-3.0-or-later
// The window's list kept across sessions: the window process killed in the middle of a batch and
// started again restores its list with the running row "Interrupted" and converts the rest with
// no duplicate output; the restore question only after a session that left rows to convert;
// a damaged queue set aside; the queue rewritten as rows are checked and removed.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "FileListRules.h"
#include "MediaWriter.h"
#include "QueueFile.h"
#include "WindowFixture.h"

namespace {

namespace fs = std::filesystem;
using TTexts = std::vector<std::string>;

std::string FileText(const fs::path& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TTexts NamesIn(const fs::path& AFolder) {
  TTexts names;
  for (const fs::directory_entry& entry : fs::directory_iterator(AFolder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Runs the command and collects its standard output; its exit status in AStatus (-1 when it did
// not exit).
std::string RunCollected(const std::string& ACommand, int& AStatus) {
  std::string out;
  FILE* pipe = ::popen(ACommand.c_str(), "r");
  if (!pipe) return AStatus = -1, out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int raw = ::pclose(pipe);
  AStatus = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

TTexts LinesStartingWith(const std::string& AText, const std::string& APrefix) {
  TTexts lines;
  std::istringstream in(AText);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(APrefix)) lines.push_back(line.substr(APrefix.size()));
  return lines;
}

// The state folder of the window's queue for one test, beside its own configuration folder.
class TQueueWindowTest : public TWindowFixture {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("XDG_STATE_HOME")) FOldState = old;
    ::setenv("XDG_STATE_HOME", (FConfig.Root() + "/state").c_str(), 1);
    TWindowFixture::SetUp();
  }
  void TearDown() override {
    TWindowFixture::TearDown();
    FOldState ? ::setenv("XDG_STATE_HOME", FOldState->c_str(), 1) : ::unsetenv("XDG_STATE_HOME");
  }
  std::string Queue() const { return FConfig.Root() + "/state/vorandel/queue.jsonl"; }
  void WriteQueue(const std::vector<TRowRecord>& ARows) {
    std::string error;
    ASSERT_TRUE(WriteQueueFile(Queue(), ARows, error)) << error;
  }
  std::vector<TQueueRow> QueuedRows() {
    const TQueueRead read = ReadQueueText(FileText(Queue()));
    EXPECT_EQ(read.State, qsRead) << read.Why;
    return read.Rows;
  }
  static TRowRecord Row(const std::string& AInput, TRowStatus AStatus) {
    TRowRecord row;
    row.Input = AInput;
    row.Status = AStatus;
    return row;
  }
  std::optional<std::string> FOldState;
};

// The question comes only after a session that left rows to convert; answered or not, the
// queue then holds what the window shows, so the next start asks nothing more.
TEST_F(TQueueWindowTest, TheQuestionComesOnlyForRowsLeftToConvert) {
  const struct {
    std::vector<TRowRecord> Queued;  // none: no file
    bool Answer;
    TTexts Questions;
    int Rows;
  } cases[] = {
      {{}, true, {}, 0},
      {{Row("/in/a.rm", rsDone), Row("/in/b.rm", rsFail)}, true, {}, 0},
      {{Row("/in/a.rm", rsDone), Row("/in/b.rm", rsNone)},
       false,
       {"Restore the 2 files of the last session?"},
       0},
      {{Row("/in/a.rm", rsConverting)}, true, {"Restore the 1 file of the last session?"}, 1},
      {{Row("/in/a.rm", rsDone), Row("/in/b.rm", rsAbort), Row("/in/c.rm", rsSkipped)},
       true,
       {"Restore the 3 files of the last session?"},
       3},
  };
  for (const auto& c : cases) {
    fs::remove_all(FConfig.Root() + "/state");
    if (!c.Queued.empty()) WriteQueue(c.Queued);
    Start();
    FDialogs.Confirmations.clear();
    FDialogs.ConfirmAnswer = c.Answer;
    Form().RestoreLastSession();
    EXPECT_EQ(FDialogs.Confirmations, c.Questions);
    EXPECT_EQ(Drive().RowCount(), c.Rows);
    EXPECT_EQ(static_cast<int>(QueuedRows().size()), c.Rows);
    // Started again: nothing more to ask when the list was not restored or has nothing to do.
    Start();
    FDialogs.Confirmations.clear();
    Form().RestoreLastSession();
    EXPECT_EQ(FDialogs.Confirmations.size(), c.Rows > 0 ? 1u : 0u) << c.Queued.size();
  }
}

TEST_F(TQueueWindowTest, RestoredRowsKeepTheirStateAndTheQueueFollowsTheList) {
  TRowRecord failed = Row("/in/b.rm", rsFail);
  failed.Failure = TFailure{fkOpenInput, 0, "open input", "Invalid data found"};
  failed.Checked = false;
  failed.Facts.Opened = true;
  failed.Facts.VideoWidth = 320;
  failed.Facts.VideoHeight = 240;
  failed.Facts.FrameRateNum = 25;
  failed.Facts.FrameRateDen = 1;
  failed.Facts.Duration = 3'000'000;
  WriteQueue({Row("/in/a.rm", rsConverting), failed, Row("/in/c.rm", rsNone)});
  FDialogs.ConfirmAnswer = true;
  Form().RestoreLastSession();
  ASSERT_EQ(Drive().RowCount(), 3);
  const struct {
    std::string Status, Reason, Size, Rate, Duration;
    bool Checked;
  } want[] = {{"Interrupted", "Interrupted", "", "", "", true},
              {"Fail", "Invalid data found", "320x240", "25", "00:00:03", false},
              {"", "", "", "", "", true}};
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(Drive().CellText(row, lcStatus), want[row].Status) << row;
    EXPECT_EQ(Drive().StatusReason(row), want[row].Reason) << row;
    EXPECT_EQ(Drive().CellText(row, lcVideoSize), want[row].Size) << row;
    EXPECT_EQ(Drive().CellText(row, lcFramerate), want[row].Rate) << row;
    EXPECT_EQ(Drive().CellText(row, lcDuration), want[row].Duration) << row;
    EXPECT_EQ(Drive().RowChecked(row), want[row].Checked) << row;
    // The Output column follows the output format chosen now.
    EXPECT_EQ(Drive().CellText(row, lcOutput),
              OutputFormatCode(Drive().ComboOutputFormat->currentText().toStdString()));
  }
  // A check and a removal reach the file at once.
  Drive().SetRowChecked(2, false);
  EXPECT_FALSE(QueuedRows()[2].Row.Checked);
  Drive().ListView1->selectRow(0);
  Drive().DeleteSelectedItem1Click();
  std::vector<TQueueRow> queued = QueuedRows();
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[0].Row.Input, "/in/b.rm");
  Drive().CheckAllItems1Click();
  queued = QueuedRows();
  EXPECT_TRUE(queued[0].Row.Checked && queued[1].Row.Checked);
  Drive().ClearAllItems1Click();
  EXPECT_TRUE(QueuedRows().empty());
}

TEST_F(TQueueWindowTest, ADamagedQueueIsSetAsideWithALogLine) {
  fs::create_directories(FConfig.Root() + "/state/vorandel");
  const std::string torn = QueueText({Row("/in/a.rm", rsNone), Row("/in/b.rm", rsNone)});
  std::ofstream(Queue(), std::ios::binary) << torn.substr(0, torn.size() - 10);
  FDialogs.ConfirmAnswer = true;
  Form().RestoreLastSession();
  EXPECT_TRUE(FDialogs.Confirmations.empty());
  EXPECT_EQ(Drive().RowCount(), 0);
  EXPECT_EQ(FileText(Queue() + ".damaged"), torn.substr(0, torn.size() - 10));
  bool logged = false;
  for (const TLogEntry& line : Drive().LogBook.Entries())
    logged = logged || line.Text.find(Queue() + ".damaged") != std::string::npos;
  EXPECT_TRUE(logged);
  // The window keeps its list in a new file.
  EXPECT_TRUE(QueuedRows().empty());
}

// The window program killed (SIGKILL) while it converts the second of three files, then started
// again: the restore question, the first row "Done", the second "Interrupted", and Convert
// converts the second and third once each: no "-1" name, no temporary left.
TEST_F(TQueueWindowTest, AKilledWindowRestoresItsListAndFinishesTheRest) {
  const fs::path input = NewScratchFolder("vorandel-queue-in");
  const fs::path output = NewScratchFolder("vorandel-queue-out");
  const auto make = [&input](const std::string& AName, double ASeconds) {
    const std::string file = (input / AName).string();
    WriteGeneratedAvi(file, ASeconds);
    return file;
  };
  // The second file is long enough that the kill comes while it converts.
  const std::vector<std::string> files = {make("a.avi", 1), make("b.avi", 40), make("c.avi", 1)};

  std::vector<std::string> argv = {VORANDEL_QUEUE_WINDOW, "convert", output.string()};
  argv.insert(argv.end(), files.begin(), files.end());
  const pid_t window = ::fork();
  if (window == 0) {
    std::vector<char*> raw;
    for (std::string& arg : argv) raw.push_back(arg.data());
    raw.push_back(nullptr);
    ::execv(VORANDEL_QUEUE_WINDOW, raw.data());
    ::_exit(127);
  }
  ASSERT_GT(window, 0);
  // Killed as soon as the queue shows the first file done and the second converting.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  bool converting = false;
  while (!converting && std::chrono::steady_clock::now() < giveUp) {
    const TQueueRead read = ReadQueueText(FileText(Queue()));
    converting = read.State == qsRead && read.Rows.size() == 3 &&
                 read.Rows[0].Row.Status == rsDone && read.Rows[1].Row.Status == rsConverting;
    if (!converting) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(window, SIGKILL);
  int status = 0;
  ::waitpid(window, &status, 0);
  ASSERT_TRUE(converting) << "the second file never converted";
  ASSERT_TRUE(WIFSIGNALED(status));
  // The kill left the second file's temporary: its output was prepared before it started.
  const TTexts killed = NamesIn(output);
  EXPECT_TRUE(std::any_of(killed.begin(), killed.end(), [](const std::string& AName) {
    return AName.starts_with(".b.avi.");
  })) << ::testing::PrintToString(killed);

  int exitStatus = -1;
  const std::string restored = RunCollected(
      std::string(VORANDEL_QUEUE_WINDOW) + " restore '" + output.string() + "'", exitStatus);
  ASSERT_EQ(exitStatus, 0) << restored;
  EXPECT_EQ(LinesStartingWith(restored, "question: "),
            TTexts{"Restore the 3 files of the last session?"});
  EXPECT_EQ(LinesStartingWith(restored, "restored: "),
            (TTexts{"Done|", "Interrupted|Interrupted", "|"}));
  // The first file's output is there as it was written: passed over.
  EXPECT_EQ(LinesStartingWith(restored, "ended: "), (TTexts{"Skipped", "Done", "Done"}));
  EXPECT_EQ(NamesIn(output), (TTexts{"a.avi", "b.avi", "c.avi"}));
  std::error_code ignored;
  fs::remove_all(input, ignored);
  fs::remove_all(output, ignored);
}

}  // namespace
