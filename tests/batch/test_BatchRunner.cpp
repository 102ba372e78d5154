// SPDX-License-Identifier: GPL-3.0-or-later
// The batch runner without a window: whole batches of real conversions of generated media, one
// at a time and two at once, with rows that end "Done", fail before or while converting, are
// passed over, or are stopped in each state of the batch; each row's status, reason, failure and
// output, and the order of the runner's notices.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "AVCodecs.h"
#include "BatchRunner.h"
#include "EncoderConverters.h"
#include "FFLoad.h"
#include "Fixtures.h"
#include "MainThread.h"
#include "MediaWriter.h"

namespace {

namespace fs = std::filesystem;
using TTexts = std::vector<std::string>;

const char* const cAvi = "AVI - Audio Video Interleave (*.avi)";

// The notices in the order they came, as texts ("started 0"); a row's progress notices in a row
// count once. A test may act on a notice (stop the batch at the first progress).
class TRecordedNotices : public TBatchNotices {
 public:
  // The notices of ARunner's batches from now on.
  void Reset(const TBatchRunner* ARunner) {
    FRunner = ARunner;
    FNotices.clear();
  }

  void RowReached(int ARow) override { Note("reached", ARow); }
  void RowBegins(int ARow) override { Note("begins", ARow); }
  void RowStarted(int ARow) override { Note("started", ARow); }
  void RowProgress(int ARow, const TProgressInfo&) override { Note("progress", ARow); }
  void RowEnded(int ARow) override {
    Note("ended", ARow, RowStatusText(FRunner->Rows()[ARow].Status));
  }
  void LibrariesMissing() override { Note("libraries missing", -1); }
  void BatchEnded(bool ACompleted) override {
    Note(ACompleted ? "batch completed" : "batch stopped", -1);
  }

  // The notices of one row, in order, without the row's number.
  TTexts OfRow(int ARow) const {
    TTexts texts;
    for (const TNotice& n : FNotices)
      if (n.Row == ARow && (texts.empty() || texts.back() != n.Text(false)))
        texts.push_back(n.Text(false));
    return texts;
  }
  TTexts All() const {
    TTexts texts;
    for (const TNotice& n : FNotices)
      if (texts.empty() || texts.back() != n.Text(true)) texts.push_back(n.Text(true));
    return texts;
  }
  std::function<void(const std::string&, int)> OnNotice;

 private:
  struct TNotice {
    int Row;  // -1 for the batch's
    std::string What;
    std::string Status;  // of an ended row
    // "ended 0 Done"; AWithRow false: "ended Done".
    std::string Text(bool AWithRow) const {
      std::string text = What;
      if (AWithRow && Row >= 0) (text += " ") += std::to_string(Row);
      return Status.empty() ? text : text + " " + Status;
    }
  };
  void Note(const std::string& AWhat, int ARow, const std::string& AStatus = "") {
    FNotices.push_back({ARow, AWhat, AStatus});
    if (OnNotice) OnNotice(AWhat, ARow);
  }
  const TBatchRunner* FRunner = nullptr;
  std::vector<TNotice> FNotices;
};

// The in-process slots, except where the test scripts what they cannot be made to do: a start that
// raises, a probe whose libraries cannot be loaded.
struct TScript {
  std::function<bool()> StartRaises = [] { return false; };
  std::function<bool()> LibrariesMissing = [] { return false; };
};
class TScriptedSlots : public TRowConverters {
 public:
  TScriptedSlots(TRowConverters& AInner, TScript AScript)
      : FInner(AInner), FScript(std::move(AScript)) {}
  TRowConverter& At(int ASlot) override {
    while (static_cast<int>(FSlots.size()) <= ASlot)
      FSlots.push_back(
          std::make_unique<TSlot>(FInner.At(static_cast<int>(FSlots.size())), FScript));
    return *FSlots[ASlot];
  }
  void SetEvents(TProgressEvent AProgress, TTerminateEvent ATerminate) override {
    FInner.SetEvents(std::move(AProgress), std::move(ATerminate));
  }
  void Pause() override { FInner.Pause(); }
  void Resume() override { FInner.Resume(); }
  void Stop(bool AWait) override { FInner.Stop(AWait); }
  void Clear() override { FInner.Clear(); }

 private:
  class TSlot : public TRowConverter {
   public:
    TSlot(TRowConverter& AInner, const TScript& AScript) : FInner(AInner), FScript(AScript) {}
    TRowStart Prepare(const TRowOrder& AOrder) override {
      if (FScript.LibrariesMissing()) return {TRowStart::rkHalted, std::nullopt, {}};
      return FInner.Prepare(AOrder);
    }
    void Start() override {
      if (FScript.StartRaises()) throw Exception("the slot cannot start");
      FInner.Start();
    }
    void Stop(bool AWait) override { FInner.Stop(AWait); }
    TFailure LastError() const override { return FInner.LastError(); }
    TPathFileName OutputFile() const override { return FInner.OutputFile(); }

   private:
    TRowConverter& FInner;
    const TScript& FScript;
  };
  TRowConverters& FInner;
  TScript FScript;
  std::vector<std::unique_ptr<TSlot>> FSlots;
};

class BatchRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FFLoader().Load(TLibraries::All())) << FFLoader().LastErrMsg();
    SetMainThread();
    FFolder = fs::temp_directory_path() / ("vorandel-runner-" + std::to_string(::getpid()));
    fs::remove_all(FFolder);
    fs::create_directories(FFolder / "out");
    fs::create_directories(FFolder / "in");
    // Progress often enough that short files show some.
    FEncoder.SetProgressInterval(100);
    NewRunner(FConverters);
  }
  void TearDown() override {
    FRunner.reset();
    fs::remove_all(FFolder);
  }

  // A row for each input, checked unless named in AUnchecked.
  void AddRows(const std::vector<TPathFileName>& AInputs, const std::vector<int>& AUnchecked = {}) {
    for (const TPathFileName& input : AInputs) {
      TRowRecord row;
      row.Input = input;
      FRunner->Rows().push_back(row);
    }
    for (int row : AUnchecked) FRunner->Rows()[row].Checked = false;
  }
  // ASeconds of MPEG-4 video and MP3 audio in an AVI file of the input folder.
  TPathFileName GeneratedAvi(const std::string& AName, double ASeconds) {
    const TPathFileName file = (FFolder / "in" / AName).string();
    WriteGeneratedAvi(file, ASeconds);
    return file;
  }
  TRequestSource AviSource(bool AOverwrite = false, const fs::path& AOutputFolder = {}) {
    const fs::path folder = AOutputFolder.empty() ? FFolder / "out" : AOutputFolder;
    return FixedPresetSource({DefaultSelectionsOf(*FindAVCodec(cAvi)), folder.string(), ".avi"},
                             AOverwrite);
  }
  // Steps the batch as the window's timer and the command line's loop do, until it ends or the
  // condition holds; false when it does not get there within a minute.
  bool RunUntil(const std::function<bool()>& ACondition) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!ACondition()) {
      if (std::chrono::steady_clock::now() > giveUp) return false;
      if (FRunner->Step() == bsWait) WaitForMainThreadCalls(std::chrono::milliseconds(5));
    }
    return true;
  }
  void RunToEnd() {
    ASSERT_TRUE(RunUntil([this] { return !FRunner->Active(); }));
  }
  TTexts Statuses() const {
    TTexts statuses;
    for (const TRowRecord& row : FRunner->Rows()) statuses.push_back(RowStatusText(row.Status));
    return statuses;
  }
  std::string OutputOf(int ARow) const {
    const TPathFileName& output = FRunner->Rows()[ARow].Output;
    return output.empty() ? std::string() : fs::path(output).filename().string();
  }
  std::string KindOf(int ARow) const {
    const std::optional<TFailure>& failure = FRunner->Rows()[ARow].Failure;
    return failure ? std::string(FailureKindName(failure->Kind)) : std::string();
  }
  static TProbeFacts Facts(const TPathFileName& AFile) {
    TFFDecoder probe(nullptr);
    return ProbeFactsOf(probe, AFile);
  }

  fs::path FFolder;
  TFFEncoder FEncoder;
  TFFDecoder FProbe{nullptr};
  TEncoderConverters FConverters{FEncoder, FProbe};
  TRecordedNotices FNotices;
  std::unique_ptr<TBatchRunner> FRunner;

  // A new runner over the converters, without rows; the notices start afresh.
  void NewRunner(TRowConverters& AConverters) {
    FRunner.reset();  // it lets go of the converters' events first
    FRunner = std::make_unique<TBatchRunner>(AConverters, FProbe, FNotices);
    FNotices.Reset(FRunner.get());
  }
};

// The row sequences of a batch, one at a time and two at once: a row converts ("Done", its own
// output, a free "-N" name for a second input of the same name), a file the engine cannot open
// fails with the library's error, a file without audio fails before its task runs, an unchecked
// row is passed over with its status kept, and each row's notices come in order.
TEST_F(BatchRunner, RowSequencesOneAtATimeAndTwoAtOnce) {
  for (const int atOnce : {1, 2}) {
    SCOPED_TRACE(atOnce);
    fs::remove_all(FFolder / "out");
    fs::create_directories(FFolder / "out");
    NewRunner(FConverters);
    const TPathFileName again = (FFolder / "in" / "avi-mpeg4-mp3.avi").string();
    if (!fs::exists(again)) fs::copy_file(FixturePath(fxAviMpeg4Mp3), again);
    AddRows({FixturePath(fxAviMpeg4Mp3), FixturePath(fxTextAsRm), FixturePath(fxWav),
             FixturePath(fxUnknownDuration), again},
            {2});
    FRunner->Rows()[2].Status = rsAbort;  // from an earlier batch: kept
    // When it converted in an earlier batch: nothing of this one's.
    FRunner->Rows()[3].BatchStart = 5;
    FRunner->Rows()[3].BatchEnd = 9;
    FRunner->Start(AviSource(), atOnce, true);
    RunToEnd();

    EXPECT_EQ(Statuses(), (TTexts{"Done", "Fail", "Abort", "Fail-This file has no audio", "Done"}));
    const std::vector<TRowRecord>& rows = FRunner->Rows();
    EXPECT_EQ(rows[0].Reason(), "");
    // The second of one name takes the next free name, also when two convert at once and the
    // second ends first: names are chosen in row order.
    EXPECT_EQ(OutputOf(0), "avi-mpeg4-mp3.avi");
    EXPECT_EQ(OutputOf(4), "avi-mpeg4-mp3-1.avi");
    EXPECT_EQ(KindOf(1), "open-input");
    EXPECT_EQ(rows[1].Failure->Code, AVERROR_INVALIDDATA);
    EXPECT_NE(rows[1].Reason().find("Invalid data found when processing input"), std::string::npos)
        << rows[1].Reason();
    EXPECT_EQ(OutputOf(1), "");
    EXPECT_EQ(KindOf(3), "no-audio");
    EXPECT_EQ(rows[3].Reason(), "This file has no audio");
    EXPECT_EQ(rows[3].BatchStart, -1) << "it never converted in this batch";
    EXPECT_EQ(rows[3].BatchEnd, -1);
    EXPECT_EQ(KindOf(2), "");
    for (int row : {0, 4}) {
      const TProbeFacts output = Facts(rows[row].Output);
      EXPECT_TRUE(output.HasVideo && output.HasAudio) << row;
      EXPECT_GE(rows[row].Expected.Duration, 0) << "the request's expectation is kept";
      EXPECT_FALSE(rows[row].Converting);
    }
    const TTexts converted{"reached", "begins", "started", "progress", "ended Done"};
    EXPECT_EQ(FNotices.OfRow(0), converted);
    EXPECT_EQ(FNotices.OfRow(4), converted);
    EXPECT_EQ(FNotices.OfRow(1), (TTexts{"reached", "begins", "ended Fail"}));
    EXPECT_EQ(FNotices.OfRow(2), (TTexts{"reached"}));
    EXPECT_EQ(FNotices.OfRow(3),
              (TTexts{"reached", "begins", "ended Fail-This file has no audio"}));
    EXPECT_EQ(FNotices.All().back(), "batch completed");
    EXPECT_EQ(FRunner->StartedRows(), (std::vector{0, 1, 3, 4}));
    EXPECT_FALSE(FRunner->ConversionRunning());
    EXPECT_FALSE(FRunner->StopRequested());
    if (atOnce == 1) {
      // One after the other: every notice of a row before the next row is reached.
      EXPECT_EQ(FNotices.All(),
                (TTexts{"reached 0", "begins 0", "started 0", "progress 0", "ended 0 Done",
                        "reached 1", "begins 1", "ended 1 Fail", "reached 2", "reached 3",
                        "begins 3", "ended 3 Fail-This file has no audio", "reached 4", "begins 4",
                        "started 4", "progress 4", "ended 4 Done", "batch completed"}));
    }
  }
}

// Every input of the batch is the user's: overwriting into the inputs' own folder, a row whose
// output would be an earlier row's input (one already refused, or passed over) fails and leaves
// it whole, as a row whose output would be a later input does.
TEST_F(BatchRunner, NoRowReplacesAnInputOfTheBatch) {
  const fs::path folder = FFolder / "in";
  const TPathFileName holiday = GeneratedAvi("holiday.avi", 3);
  const TPathFileName skipped = GeneratedAvi("skipped.avi", 2);
  const TPathFileName later = GeneratedAvi("later.avi", 2);
  for (const char* name : {"holiday.mkv", "skipped.mkv", "later.mkv"})
    fs::copy_file(FixturePath(fxAviMpeg4Mp3), folder / name);
  const auto length = [](const TPathFileName& AFile) { return Facts(AFile).Duration; };
  const std::int64_t holidayLength = length(holiday), skippedLength = length(skipped),
                     laterLength = length(later);
  for (const int atOnce : {1, 2}) {
    SCOPED_TRACE(atOnce);
    NewRunner(FConverters);
    // The first row's output is its own input: refused. The second's is the first row's input,
    // the fourth's the unchecked third row's input, the fifth's the sixth row's input.
    AddRows({holiday, (folder / "holiday.mkv").string(), skipped, (folder / "skipped.mkv").string(),
             (folder / "later.mkv").string(), later},
            {2});
    FRunner->Start(AviSource(true, folder), atOnce, false);
    RunToEnd();
    EXPECT_EQ(Statuses(), (TTexts{"Fail", "Fail", "", "Fail", "Fail", "Fail"}));
    for (int row : {0, 1, 3, 4, 5})
      EXPECT_NE(FRunner->Rows()[row].Reason().find("would overwrite the input file"),
                std::string::npos)
          << row << ": " << FRunner->Rows()[row].Reason();
    EXPECT_EQ(length(holiday), holidayLength);
    EXPECT_EQ(length(skipped), skippedLength);
    EXPECT_EQ(length(later), laterLength);
  }
}

// Overwriting, a batch still never replaces what it wrote itself: four inputs of one name from
// four folders get four files, in row order also two at once, and each "Done" names a file that
// is there with its own input's length.
TEST_F(BatchRunner, ABatchNeverReplacesItsOwnOutputs) {
  std::vector<TPathFileName> inputs;
  for (int i = 0; i < 4; ++i) {
    fs::create_directories(FFolder / "in" / std::to_string(i));
    inputs.push_back(GeneratedAvi(std::to_string(i) + "/clip.avi", 1 + i));
  }
  for (const int atOnce : {1, 2}) {
    SCOPED_TRACE(atOnce);
    fs::remove_all(FFolder / "out");
    fs::create_directories(FFolder / "out");
    // A file of the user's under the second name: overwriting, the first row replaces the plain
    // name, the later rows take names the batch did not write and that are free.
    std::ofstream(FFolder / "out" / "clip-1.avi") << "the user's";
    NewRunner(FConverters);
    AddRows(inputs);
    FRunner->Start(AviSource(true), atOnce, true);
    RunToEnd();
    EXPECT_EQ(Statuses(), (TTexts{"Done", "Done", "Done", "Done"}));
    EXPECT_EQ((TTexts{OutputOf(0), OutputOf(1), OutputOf(2), OutputOf(3)}),
              (TTexts{"clip.avi", "clip-2.avi", "clip-3.avi", "clip-4.avi"}));
    for (int row = 0; row < 4; ++row)
      EXPECT_NEAR(Facts(FRunner->Rows()[row].Output).Duration / 1e6, 1 + row, 0.5) << row;
    std::ifstream userFile(FFolder / "out" / "clip-1.avi");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(userFile), {}), "the user's");
  }
}

// Two long rows at once: the second starts while the first converts, and a short third row ends
// on the slot the second left while the first still converts.
TEST_F(BatchRunner, TwoAtOnceConvertSideBySide) {
  AddRows({GeneratedAvi("long.avi", 12), GeneratedAvi("short.avi", 2), FixturePath(fxWav)});
  int most = 0;
  std::vector<int> ended;
  FNotices.OnNotice = [&](const std::string& AWhat, int ARow) {
    if (AWhat == "ended") ended.push_back(ARow);
    most = std::max(most, static_cast<int>(ConvertingRows(FRunner->RowState()).size()));
  };
  FRunner->Start(AviSource(), 2, true);
  RunToEnd();
  EXPECT_EQ(Statuses(), (TTexts{"Done", "Done", "Done"}));
  EXPECT_EQ(most, 2);
  ASSERT_EQ(ended.size(), 3u);
  EXPECT_EQ(ended.front(), 1) << "the short row ends while the long one converts";
  std::sort(ended.begin(), ended.end());
  EXPECT_EQ(ended, (std::vector{0, 1, 2}));
  EXPECT_NEAR(Facts(FRunner->Rows()[0].Output).Duration / 1e6, 12, 0.5);
  EXPECT_NEAR(Facts(FRunner->Rows()[1].Output).Duration / 1e6, 2, 0.5);
  // Each row's clock stopped at its end, so that it tells how long the row took, and its last
  // progress came before it.
  const std::int64_t now = SteadyNow();
  for (const TRowRecord& row : FRunner->Rows()) {
    EXPECT_TRUE(row.Clock.Paused());
    EXPECT_EQ(row.Clock.Elapsed(now), row.Clock.Elapsed(now + 1000000));
    EXPECT_LE(row.ProgressAt, row.Clock.Elapsed(now));
  }
  EXPECT_GT(FRunner->Rows()[0].ProgressAt, 0);
  // Each row's span in the batch's working time, as long as its clock: the short row converted
  // beside the long one, and ended before it.
  const std::vector<TRowRecord>& rows = FRunner->Rows();
  for (const TRowRecord& row : rows) {
    EXPECT_GE(row.BatchStart, 0);
    EXPECT_NEAR((row.BatchEnd - row.BatchStart) / 1e6, row.Clock.Elapsed(now) / 1e6, 0.05);
    EXPECT_LE(row.BatchEnd, FRunner->BatchClock().Elapsed(now));
  }
  EXPECT_LT(rows[1].BatchStart, rows[0].BatchEnd);
  EXPECT_LT(rows[1].BatchEnd, rows[0].BatchEnd);
}

// A failure while the engine converts reaches the row as one value: the kind and stage the
// engine raised it in, its message as the reason. Option text is a batch of one row; a refused
// option fails the row before its conversion runs.
TEST_F(BatchRunner, TheEnginesFailureReachesTheRow) {
  const struct {
    const char* Name;
    std::string Options;
    std::string Output;
    const char* Kind;
    const char* Where;
    const char* Reason;
    TTexts Notices;
  } cases[] = {
      {"header",
       "vcodec=copy",
       "copy.mkv",
       "write",
       "set-up",
       "Could not write header for output file #0",
       {"reached", "begins", "started", "ended Fail"}},
      {"option",
       "nonsense=1",
       "option.avi",
       "option",
       "options",
       "Unrecognized option \"nonsense\"",
       {"reached", "begins", "ended Fail"}},
      {"encoder",
       "vcodec=nosuchcodec",
       "codec.avi",
       "codec",
       "open output",
       "Unknown encoder 'nosuchcodec'",
       {"reached", "begins", "ended Fail"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    NewRunner(FConverters);
    AddRows({FixturePath(fxRealMediaRv10Ac3)});
    const TPathFileName output = (FFolder / "out" / c.Output).string();
    FRunner->Start(
        OptionTextSource({FixturePath(fxRealMediaRv10Ac3)}, {"", c.Options, output}, false), 1,
        false);
    RunToEnd();
    const TRowRecord& row = FRunner->Rows()[0];
    EXPECT_EQ(RowStatusText(row.Status), "Fail");
    ASSERT_TRUE(row.Failure);
    EXPECT_EQ(KindOf(0), c.Kind);
    EXPECT_EQ(row.Failure->Where, c.Where);
    EXPECT_NE(row.Reason().find(c.Reason), std::string::npos) << row.Reason();
    EXPECT_EQ(FNotices.OfRow(0), c.Notices);
    EXPECT_FALSE(fs::exists(output));
  }
}

// Stop in each state of the batch: before its first row, while a row converts (also while the
// batch is paused), between two rows, and when no batch runs. Only a row that converted when
// the stop came ends "Abort", with its file whole; no further row starts.
TEST_F(BatchRunner, StopInEachState) {
  const TPathFileName longInput = GeneratedAvi("long.avi", 40);
  const struct {
    const char* Name;
    std::function<bool(const TRowRecord&)> StopWhen;  // on the first row; then Stop
    bool Pause;
    TTexts Statuses;
    bool StopRequested;
    TTexts Notices;
  } cases[] = {
      {"before the first row",
       [](const TRowRecord&) { return true; },
       false,
       {"", ""},
       false,
       {"batch stopped"}},
      {"while converting",
       [](const TRowRecord& A) { return A.Status == rsConverting; },
       false,
       {"Abort", ""},
       true,
       {"reached 0", "begins 0", "started 0", "progress 0", "ended 0 Abort", "batch stopped"}},
      {"while paused",
       [](const TRowRecord& A) { return A.Status == rsConverting; },
       true,
       {"Abort", ""},
       true,
       {"reached 0", "begins 0", "started 0", "progress 0", "ended 0 Abort", "batch stopped"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove_all(FFolder / "out");
    fs::create_directories(FFolder / "out");
    NewRunner(FConverters);
    AddRows({longInput, FixturePath(fxWav)});
    FRunner->Start(AviSource(), 1, true);
    ASSERT_TRUE(RunUntil([&] { return c.StopWhen(FRunner->Rows()[0]); }));
    if (c.Pause) {
      FRunner->Pause();
      EXPECT_TRUE(FRunner->BatchClock().Paused());
    }
    FRunner->Stop();
    EXPECT_FALSE(FRunner->Active());
    EXPECT_FALSE(FRunner->ConversionRunning());
    EXPECT_EQ(FRunner->StopRequested(), c.StopRequested);
    // Late deliveries change nothing, and stepping starts nothing.
    EXPECT_EQ(FRunner->Step(), bsWait);
    WaitForMainThreadCalls(std::chrono::milliseconds(100));
    EXPECT_EQ(Statuses(), c.Statuses);
    EXPECT_EQ(FNotices.All(), c.Notices);
    if (c.StopRequested) {
      EXPECT_EQ(KindOf(0), "stopped");
      EXPECT_EQ(FRunner->Rows()[0].Reason(), "");
      const TProbeFacts output = Facts(FRunner->Rows()[0].Output);
      EXPECT_TRUE(output.HasVideo && output.HasAudio);
      EXPECT_GT(output.Duration, 0);
      EXPECT_LT(output.Duration, 40 * 1000000LL);
    }
  }

  // Between two rows: the first ended, the next step would start the second.
  NewRunner(FConverters);
  AddRows({FixturePath(fxWav), FixturePath(fxAviMpeg4Mp3)});
  FRunner->Start(AviSource(true), 1, true);
  ASSERT_TRUE(RunUntil([this] { return FRunner->Rows()[0].Status == rsDone; }));
  FRunner->Stop();
  EXPECT_FALSE(FRunner->StopRequested());
  EXPECT_EQ(Statuses(), (TTexts{"Done", ""}));
  EXPECT_EQ(FNotices.All().back(), "batch stopped");

  // No batch: nothing to end, nothing told.
  const std::size_t notices = FNotices.All().size();
  FRunner->Stop();
  EXPECT_EQ(FNotices.All().size(), notices);

  // The probe's libraries cannot be loaded: the batch waits, starting nothing, until it is
  // stopped.
  TScriptedSlots halting(FConverters, {[] { return false; }, [] { return true; }});
  NewRunner(halting);
  AddRows({FixturePath(fxWav), FixturePath(fxAviMpeg4Mp3)});
  FRunner->Start(AviSource(true), 1, true);
  EXPECT_EQ(FRunner->Step(), bsNextRow);
  EXPECT_EQ(FRunner->Step(), bsWait);
  EXPECT_TRUE(FRunner->Active());
  FRunner->Stop();
  EXPECT_FALSE(FRunner->StopRequested());
  EXPECT_EQ(Statuses(), (TTexts{"", ""}));
  EXPECT_EQ(FNotices.All(),
            (TTexts{"reached 0", "begins 0", "libraries missing", "batch stopped"}));
  FRunner.reset();  // it lets go of the scripted slots' events before they go
}

// A paused batch starts no further row, even with a slot free (the row before it ended as the
// pause came): the converters would run it while the others wait. Resumed, it goes on to its end.
TEST_F(BatchRunner, APausedBatchStartsNoRow) {
  AddRows({FixturePath(fxWav), FixturePath(fxAviMpeg4Mp3)});
  FRunner->Start(AviSource(true), 1, true);
  ASSERT_TRUE(RunUntil([this] { return FRunner->Rows()[0].Status == rsDone; }));
  FRunner->Pause();
  EXPECT_TRUE(FRunner->Paused());
  for (int step = 0; step < 5; ++step) EXPECT_EQ(FRunner->Step(), bsWait);
  WaitForMainThreadCalls(std::chrono::milliseconds(50));
  EXPECT_EQ(FRunner->Step(), bsWait);
  EXPECT_EQ(FRunner->StartedRows(), (std::vector{0}));
  EXPECT_EQ(Statuses(), (TTexts{"Done", ""}));
  FRunner->Resume();
  EXPECT_FALSE(FRunner->Paused());
  RunToEnd();
  EXPECT_EQ(Statuses(), (TTexts{"Done", "Done"}));
  EXPECT_EQ(FNotices.All().back(), "batch completed");
}

// A slot whose start raises fails its row with the reason, and the batch goes on: no notice of
// the stopped task reaches the row, which ends once.
TEST_F(BatchRunner, AFailureWhileStartingFailsTheRowOnly) {
  bool failNext = true;
  TScriptedSlots failing(
      FConverters, {[&failNext] { return std::exchange(failNext, false); }, [] { return false; }});
  NewRunner(failing);
  AddRows({FixturePath(fxAviMpeg4Mp3), FixturePath(fxWav)});
  FRunner->Start(AviSource(true), 1, true);
  RunToEnd();
  EXPECT_EQ(Statuses(), (TTexts{"Fail", "Done"}));
  EXPECT_EQ(FRunner->Rows()[0].Reason(), "the slot cannot start");
  EXPECT_EQ(FNotices.OfRow(0), (TTexts{"reached", "begins", "started", "ended Fail"}));
  EXPECT_EQ(FNotices.OfRow(1), (TTexts{"reached", "begins", "started", "progress", "ended Done"}));
  FRunner.reset();  // it lets go of the scripted slots' events before they go
}

}  // namespace
