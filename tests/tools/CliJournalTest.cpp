// SPDX-License-Identifier: GPL-3.0-or-later
// "vorandel-cli convert --preset" with a journal, re-runs and lists of inputs: what is done is
// passed over, a stopped or killed conversion's file is replaced instead of numbered, a stop
// signal writes "Abort", and a run killed at any point and run again converts every input once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../platform/TestFiles.h"
#include "CliFacts.h"
#include "CliRun.h"
#include "Fixtures.h"
#include "Journal.h"

namespace {

namespace fs = std::filesystem;

// Fixture that gives each test an input folder and a journal path inside the per-test scratch
// folder; Records and LastOf read the journal file again on every call, so they always show the
// state after the latest run.
class CliJournal : public CliPresetConvert {
 protected:
  // The base SetUp must run first, because FIn and FJournal are built from the FFolder it sets.
  void SetUp() override {
    CliPresetConvert::SetUp();
    FIn = FFolder + "in/";
    fs::create_directories(FIn);
    FJournal = FFolder + "journal.jsonl";
  }
  // The journal's records, in order.
  std::vector<TJournalRecord> Records() const {
    std::vector<TJournalRecord> records;
    // Lines that ParseJournalLine rejects are dropped, so a damaged journal yields fewer records
    // than lines.
    for (const std::string& line : Lines(ReadFile(FJournal)))
      if (std::optional<TJournalRecord> record = ParseJournalLine(line)) records.push_back(*record);
    return records;
  }
  // The last record of the input.
  TJournalRecord LastOf(const std::string& AInput) const {
    // A default record is returned when no record names the input, so its Status is then empty.
    TJournalRecord last;
    // Later records overwrite earlier ones, so the last match wins. The input is compared in its
    // JournalKeyOf form because that is the form the records hold.
    for (const TJournalRecord& r : Records())
      if (r.Input == JournalKeyOf(AInput)) last = r;
    return last;
  }
  // Expected paths are put in the journal's key form so they compare equal with what the records
  // and Skipped lines show.
  static std::string Normal(const std::string& AName) { return JournalKeyOf(AName); }

  std::string FIn;
  std::string FJournal;
};

TEST_F(CliJournal, AResumedRunPassesOverWhatIsDoneAndConvertsTheRest) {
  const std::string a = FIn + "a.wav", b = FIn + "b.wav", bad = FIn + "bad.rm";
  fs::copy_file(FixturePath(fxWav), a);
  fs::copy_file(FixturePath(fxWav), b);
  fs::copy_file(FixturePath(fxTextAsRm), bad);
  const std::string inputs = Quoted(a) + " " + Quoted(b) + " " + Quoted(bad);
  // The first run ends with 1 because bad.rm fails, while a and b are converted.
  const TRun first = Convert("mp3", inputs, "--journal " + Quoted(FJournal));
  EXPECT_EQ(first.Status, 1) << first.Err;
  const std::vector<TJournalRecord> records = Records();
  // The assertion stops the test before records[0] is read from a journal that is too short.
  ASSERT_GE(records.size(), 5u) << ReadFile(FJournal);
  // The count ReadJournalText finds must equal the line count, so no line of a clean journal is
  // dropped.
  EXPECT_EQ(static_cast<std::size_t>(ReadJournalText(ReadFile(FJournal)).Records),
            Lines(ReadFile(FJournal)).size())
      << "every line is a record";
  EXPECT_EQ(records[0].Status, cStartedStatus);
  EXPECT_EQ(records[0].Output, Normal(Out("a.mp3")));
  const TJournalRecord done = LastOf(a);
  EXPECT_EQ(done.Status, "Done");
  EXPECT_EQ(done.Input, Normal(a));
  EXPECT_EQ(done.Output, Normal(Out("a.mp3")));
  EXPECT_EQ(done.Size, static_cast<std::int64_t>(fs::file_size(Out("a.mp3"))));
  EXPECT_TRUE(done.Duration.has_value());
  // Twenty characters fit a UTC time of the form YYYY-MM-DDTHH:MM:SSZ.
  EXPECT_EQ(done.Time.size(), 20u) << done.Time;
  const TJournalRecord failed = LastOf(bad);
  EXPECT_EQ(failed.Status, "Fail");
  EXPECT_FALSE(failed.Reason.empty());
  EXPECT_FALSE(failed.Kind.empty());
  EXPECT_EQ(failed.Size, std::nullopt) << "it has no file";

  const std::string resume = "--journal " + Quoted(FJournal) + " --resume";
  const TRun second = Convert("mp3", inputs, resume);
  EXPECT_EQ(second.Status, 1) << "the bad input still fails";
  const std::vector<std::string> lines = StatusLines(second.Out);
  ASSERT_EQ(lines.size(), 3u) << second.Out;
  // A Skipped line names the output as the journal keeps it (Normal). A Done line names it as the
  // command built it (Out, with the doubled delimiter), as on the b-1 line below.
  EXPECT_EQ(lines[0], StatusLine(a, Normal(Out("a.mp3")), "Skipped"));
  EXPECT_EQ(lines[1], StatusLine(b, Normal(Out("b.mp3")), "Skipped"));
  EXPECT_EQ(LastOf(a).Status, "Skipped");
  EXPECT_EQ(LastOf(a).Size, done.Size) << "a skipped line still tells the output";
  // There is no numbered output, so the second run wrote no new file.
  EXPECT_EQ(FolderEntries(FFolder),
            (std::vector<std::string>{"a.mp3", "b.mp3", "in", "journal.jsonl"}));

  // A file changed since is no longer the run's own: the input is converted again beside it.
  std::ofstream(Out("b.mp3"), std::ios::app) << "changed";
  // b.mp3 no longer matches what the journal recorded for it. b is converted again, and since
  // b.mp3 is taken, the new output is numbered b-1.
  const TRun third = Convert("mp3", Quoted(a) + " " + Quoted(b), resume);
  EXPECT_EQ(third.Status, 0) << third.Err;
  EXPECT_EQ(StatusLines(third.Out), (std::vector{StatusLine(a, Normal(Out("a.mp3")), "Skipped"),
                                                 StatusLine(b, Out("b-1.mp3"), "Done")}));
  // Without --resume the journal is only written.
  const TRun plain = Convert("mp3", Quoted(a), "--journal " + Quoted(FJournal));
  // Without --resume, a is converted again even though the journal says it is done, and it gets
  // the next free name.
  EXPECT_EQ(StatusLines(plain.Out), std::vector{StatusLine(a, Out("a-1.mp3"), "Done")});
}

TEST_F(CliJournal, AStopWritesAbortAndTheResumedRunReplacesTheStoppedFile) {
  const std::string input = FIn + "long.avi";
  // Long enough that the stop sent at the first progress line comes before the end, also on a
  // busy machine where that line and the stop reach a worker late.
  constexpr int cSeconds = 60;
  // A generated AVI of cSeconds seconds, long enough to be stopped partway through.
  const TRun made = MakeGeneratedAvi(input, cSeconds);
  ASSERT_EQ(made.Status, 0) << made.Err;
  const std::string wav = FixturePath(fxWav);
  const std::vector<std::string> args{"convert",  "--preset", "mp4",   "--journal", FJournal,
                                      "--resume", "-o",       FFolder, input,       wav};
  // Removing the stopped file leaves nothing under the final name.
  std::vector<std::string> removing = args;
  // The option goes right after the action word "convert", ahead of the other options.
  removing.insert(removing.begin() + 1, "--stopped=remove");
  TRun run = RunInterruptedAtFirstProgress(removing, SIGTERM);
  // 143 is 128 plus SIGTERM's number 15, the usual status of a program ended by that signal.
  EXPECT_EQ(run.Status, 143);
  // Neither the stopped output nor any output for the WAV is left in the folder.
  EXPECT_EQ(FolderEntries(FFolder), (std::vector<std::string>{"in", "journal.jsonl"}));
  EXPECT_EQ(LastOf(input).Status, "Abort");
  EXPECT_EQ(LastOf(input).Kind, "stopped");
  EXPECT_EQ(LastOf(input).Size, std::nullopt);
  // The WAV, listed after the long input, had not started when the stop came; it still gets an
  // Abort record, with no output.
  EXPECT_EQ(LastOf(wav).Status, "Abort") << "the input the stop came before";
  EXPECT_TRUE(LastOf(wav).Output.empty());

  // Kept, it is complete up to where it stopped, and the journal says so.
  run = RunInterruptedAtFirstProgress(args, SIGTERM);
  EXPECT_EQ(run.Status, 143);
  const TJournalRecord stopped = LastOf(input);
  EXPECT_EQ(stopped.Status, "Abort");
  // The kept file's size is recorded, so a later run can recognise the file as its own.
  EXPECT_EQ(stopped.Size, static_cast<std::int64_t>(fs::file_size(Out("long.mp4"))));
  // The kept file is shorter than the input, so it really was cut off.
  EXPECT_LT(ProbeOutput(Out("long.mp4")).Seconds, cSeconds);

  // With --resume, the stopped file is replaced under its own name rather than given a -1 name.
  run = RunCli("convert --preset mp4 --journal " + Quoted(FJournal) + " --resume -o " +
               Quoted(FFolder) + " " + Quoted(input) + " " + Quoted(wav));
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(StatusLines(run.Out)[0], StatusLine(input, Normal(Out("long.mp4")), "Done"));
  EXPECT_EQ(FolderEntries(FFolder),
            (std::vector<std::string>{"audio.mp4", "in", "journal.jsonl", "long.mp4"}));
  // This time the whole input is converted, within half a second.
  EXPECT_NEAR(ProbeOutput(Out("long.mp4")).Seconds, cSeconds, 0.5);
}

// Starts the program and kills it (SIGKILL) after ADelay; false when it ended before.
bool RunKilledAfter(const std::vector<std::string>& AArgs, std::chrono::milliseconds ADelay) {
  // The child becomes the CLI; the parent keeps child so it can kill the process and reap it.
  const pid_t child = ::fork();
  if (child == 0) {
    // The child's output goes to /dev/null so it does not mix with the test's own output.
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    // execv takes non-const pointers but does not change the strings. The strings stay alive in
    // the child's copy of AArgs until exec.
    std::vector<char*> argv{const_cast<char*>(VORANDEL_CLI)};
    for (const std::string& a : AArgs) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(VORANDEL_CLI, argv.data());
    ::_exit(127);
  }
  std::this_thread::sleep_for(ADelay);
  // kill can succeed on a child that has already exited but is not yet reaped; WIFSIGNALED below
  // tells the two cases apart.
  const bool killed = ::kill(child, SIGKILL) == 0;
  int raw = 0;
  ::waitpid(child, &raw, 0);
  // The result is true only when the child died by the signal, so a child that finished before
  // ADelay gives false.
  return killed && WIFSIGNALED(raw);
}

TEST_F(CliJournal, KilledAtRandomPointsAndRunAgainEachInputIsConvertedOnce) {
  const std::vector<std::string> names{"a", "b", "c", "d", "e"};
  // One three-second AVI is copied to every name, so each conversion is short enough to be killed
  // at various stages.
  ASSERT_EQ(MakeGeneratedAvi(FIn + "a.avi", 3).Status, 0);
  std::vector<std::string> args{"convert",   "--preset", "mp4",      "--jobs", "2",
                                "--journal", FJournal,   "--resume", "-o",     FFolder};
  for (const std::string& name : names) {
    if (name != "a") fs::copy_file(FIn + "a.avi", FIn + name + ".avi");
    args.push_back(FIn + name + ".avi");
  }
  // The seed appears in every failure message through SCOPED_TRACE, so a failing kill pattern can
  // be repeated.
  const unsigned seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delay(50, 1500);
  // Each result is ignored: a run that ends before its kill is as valid a point as any other.
  for (int kill = 0; kill < 8; ++kill)
    RunKilledAfter(args, std::chrono::milliseconds(delay(random)));
  // The final run is not killed and must finish everything the killed runs left behind.
  TRun last = RunProgram(VORANDEL_CLI, [&args] {
    std::string text;
    for (const std::string& a : args) text += Quoted(a) + " ";
    return text;
  }());
  EXPECT_EQ(last.Status, 0) << last.Out << last.Err;
  std::vector<std::string> expected{"in", "journal.jsonl"};
  for (const std::string& name : names) expected.push_back(name + ".mp4");
  std::sort(expected.begin(), expected.end());
  // Exactly one mp4 per input is present, so no killed run left a numbered name or a temporary
  // file behind.
  EXPECT_EQ(FolderEntries(FFolder), expected) << "no NAME-1, no temporary\n" << last.Out;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // A duration near three seconds shows the output is a complete conversion, not one cut short
    // by a kill.
    EXPECT_NEAR(ProbeOutput(Out(name + ".mp4")).Seconds, 3, 0.3) << "a whole file";
    const std::string status = LastOf(FIn + name + ".avi").Status;
    // Done and Skipped both count, depending on whether a killed run had already finished that
    // input.
    EXPECT_TRUE(status == "Done" || status == "Skipped") << status;
  }
}

TEST_F(CliJournal, ListsOfInputsAndWhatHappensToATakenName) {
  // A name with a newline can only be listed in a NUL-separated list.
  const std::string a = FIn + "a.wav", odd = FIn + "two\nlines.wav";
  fs::copy_file(FixturePath(fxWav), a);
  fs::copy_file(FixturePath(fxWav), odd);
  // Blank lines surround a; only one status line is expected, so empty entries are passed over.
  std::ofstream(FFolder + "list.txt") << "\n" << a << "\n\n";
  std::ofstream(FFolder + "list0", std::ios::binary) << a << '\0' << odd << '\0';
  // An existing a.mp3 that --if-exists=skip must leave unchanged.
  std::ofstream(Out("a.mp3")) << "mine";
  TRun run = Convert("mp3", "", "--if-exists=skip --files-from " + Quoted(FFolder + "list.txt"));
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(StatusLines(run.Out), std::vector{StatusLine(a, Out("a.mp3"), "Skipped")});
  EXPECT_EQ(ReadFile(Out("a.mp3")), "mine");
  // "-" reads the list from standard input; -0 splits it at NUL bytes; number gives the taken
  // a.mp3 the name a-1.
  run = Convert("mp3", "< " + Quoted(FFolder + "list0"), "--files-from - -0 --if-exists=number");
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(StatusLines(run.Out).size(), 2u) << run.Out;
  EXPECT_TRUE(fs::exists(Out("a-1.mp3")));
  EXPECT_TRUE(fs::exists(Out("two\nlines.mp3")));
  // overwrite replaces the file that holds "mine".
  run = Convert("mp3", Quoted(a), "--if-exists overwrite");
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(ReadFile(Out("a.mp3")), "mine");

  // Status 2 for options refused as given, 1 for a list file that cannot be opened; every refusal
  // must explain itself on stderr.
  const struct {
    const char* Options;
    int Status;
  } refused[] = {
      {"--files-from /no/such/list", 1},
      {"-0 a.wav", 2},
      {"--resume a.wav", 2},
      {"--if-exists=keep a.wav", 2},
      {"--stopped=later a.wav", 2},
  };
  for (const auto& r : refused) {
    run = Convert("mp3", "", r.Options);
    EXPECT_EQ(run.Status, r.Status) << r.Options << ": " << run.Err;
    EXPECT_FALSE(run.Err.empty()) << r.Options;
  }
}

TEST_F(CliJournal, ADamagedJournalIsReadAsFarAsItGoesAndAForeignFileIsRefused) {
  const std::string a = FIn + "a.wav";
  fs::copy_file(FixturePath(fxWav), a);
  ASSERT_EQ(Convert("mp3", Quoted(a), "--journal " + Quoted(FJournal)).Status, 0);
  // Damage in the middle, and a line cut short by a kill at the end.
  const std::string done = ReadFile(FJournal);
  // A noise line comes first, then the real records, then a record cut short with no newline, as a
  // kill mid-write would leave it.
  std::ofstream(FJournal, std::ios::trunc | std::ios::binary)
      << "\x01\x02 noise\n"
      << done << "{\"input\":\"" << a << "\",\"sta";
  TRun run = Convert("mp3", Quoted(a), "--journal " + Quoted(FJournal) + " --resume");
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(StatusLines(run.Out), std::vector{StatusLine(a, Normal(Out("a.mp3")), "Skipped")});
  // The noise line is reported by its line number, 1.
  EXPECT_NE(run.Err.find(":1: no journal record"), std::string::npos) << run.Err;
  EXPECT_NE(run.Err.find("cut short"), std::string::npos) << run.Err;
  // The record appended after the fragment must start a new line; otherwise it would merge with
  // the fragment and fail to parse.
  EXPECT_EQ(LastOf(a).Status, "Skipped") << "the next record starts a line of its own";

  // A file that is no journal is neither read nor written; nor is an input.
  const std::string foreign = FFolder + "notes.txt";
  std::ofstream(foreign) << "my notes\n";
  run = Convert("mp3", Quoted(a), "--journal " + Quoted(foreign));
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Err.find("not a journal"), std::string::npos) << run.Err;
  // The foreign file is left byte for byte as it was.
  EXPECT_EQ(ReadFile(foreign), "my notes\n");
  // A journal path that names an input is refused, so the input is never written to.
  run = Convert("mp3", Quoted(a), "--journal " + Quoted(a));
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Err.find("one of the inputs"), std::string::npos) << run.Err;
}

}  // namespace
