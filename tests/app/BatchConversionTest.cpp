// SPDX-License-Identifier: GPL-3.0-or-later
// The batch conversion controller on the real window: Convert, the rows converted one after the
// other from generated media, the row statuses, Stop with its question, the close refusal and
// the two guards of a row's request.
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QSpinBox>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "ConversionProgress.h"
#include "FFDecode.h"
#include "FFLoad.h"
#include "Fixtures.h"
#include "MediaWriter.h"
#include "QtMainThread.h"
#include "StopSignals.h"
#include "Unit4.h"
#include "WindowFixture.h"
#include "WorkerTestSupport.h"
#include "job/FFmpegJob.h"

namespace {

namespace fs = std::filesystem;
using TTexts = std::vector<std::string>;

const char* const AviFormat = "AVI - Audio Video Interleave (*.avi)";

// What an output file holds, as the probe reads it.
struct TProbedOutput {
  std::string Container;
  std::string VideoCodec;
  std::string AudioCodec;
  friend bool operator==(const TProbedOutput&, const TProbedOutput&) = default;
};

void PrintTo(const TProbedOutput& AOutput, std::ostream* AOut) {
  *AOut << AOutput.Container << " video " << AOutput.VideoCodec << " audio " << AOutput.AudioCodec;
}

// The name of the codec of the first stream of the type; empty without one.
std::string CodecOf(const AVFormatContext& AContext, AVMediaType AType) {
  for (unsigned i = 0; i < AContext.nb_streams; ++i) {
    const AVCodecParameters& parameters = *AContext.streams[i]->codecpar;
    if (parameters.codec_type != AType) continue;
    const AVCodecDescriptor* descriptor = FF.avcodec_descriptor_get(parameters.codec_id);
    return descriptor ? descriptor->name : "?";
  }
  return std::string();
}

TProbedOutput Probe(const TPathFileName& AFile) {
  TFFDecoder probe(nullptr);
  TProbedOutput output;
  if (!probe.LoadFile(AFile)) return output;
  output.Container = probe.FileHandle()->iformat->name;
  output.VideoCodec = CodecOf(*probe.FileHandle(), AVMEDIA_TYPE_VIDEO);
  output.AudioCodec = CodecOf(*probe.FileHandle(), AVMEDIA_TYPE_AUDIO);
  probe.CloseFile();
  return output;
}

std::string FileBytes(const TPathFileName& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TBatchConversionTest : public TWindowFixture {
 protected:
  void SetUp() override {
    TWindowFixture::SetUp();
    FOutput = NewScratchFolder("vorandel-batch");
    Form().show();
    Choose(*Drive().ComboOutputFormat, AviFormat);
    Drive().EditOutputFolder->setText(QString::fromStdString(FOutput.string()));
  }
  void TearDown() override {
    TWindowFixture::TearDown();
    std::error_code ignored;
    fs::remove_all(FOutput, ignored);
    if (!FInput.empty()) fs::remove_all(FInput, ignored);
  }

  // The batch converts up to two files at once, from inputs of its own in a folder beside the
  // output folder.
  void ConvertTwoAtOnce() {
    FInput = FOutput.string() + "-in";
    fs::create_directories(FInput);
    Drive().Form4->SpinFilesAtOnce->setValue(2);
    // Progress often enough that a row shows it soon after it starts.
    Drive().Vextor.SetProgressInterval(100);
  }
  // ASeconds of MPEG-4 video (320x240 unless told) and MP3 audio in an AVI file of the input
  // folder.
  TPathFileName GeneratedAvi(const std::string& AName, double ASeconds, int AWidth = 320,
                             int AHeight = 240) {
    const TPathFileName file = (FInput / AName).string();
    WriteGeneratedAvi(file, ASeconds, AWidth, AHeight);
    return file;
  }
  // A copy of the file in a folder of its own in the input folder, under the same name.
  TPathFileName CopyInFolder(const TPathFileName& AFile, const std::string& AFolder) {
    const fs::path folder = FInput / AFolder;
    fs::create_directories(folder);
    const fs::path copy = folder / fs::path(AFile).filename();
    fs::copy_file(AFile, copy);
    return copy.string();
  }
  // The rows converting on the slots of the batch.
  int RowsConverting() {
    int rows = 0;
    for (int slot = 0; slot < 2; ++slot)
      if (Drive().Converters.Converting(slot)) ++rows;
    return rows;
  }

  void AddFiles(const std::vector<TPathFileName>& AFiles) {
    FDialogs.FilesToOpen = AFiles;
    Drive().ButtonAddFileClick();
    ASSERT_EQ(Drive().RowCount(), static_cast<int>(AFiles.size()));
  }
  template <class TCondition>
  void RunUntil(TCondition ACondition) {
    ASSERT_TRUE(RunEventsUntil(ACondition)) << "the batch did not get there";
  }
  void RunUntilCompleted() {
    RunUntil([this] { return !FDialogs.Informations.empty(); });
  }
  TTexts Statuses() {
    TTexts statuses;
    for (int row = 0; row < Drive().RowCount(); ++row)
      statuses.push_back(Drive().CellText(row, lcStatus));
    return statuses;
  }
  // The files the batch wrote, by name.
  TTexts OutputNames() {
    TTexts names;
    for (const fs::directory_entry& entry : fs::directory_iterator(FOutput))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string OutputName(TFixture AFixture, const char* AExtension) {
    return fs::path(FixturePath(AFixture)).replace_extension(AExtension).filename().string();
  }
  // The controls and commands a batch locks, with those it leaves alone: the Stop button, the
  // folder button and the menus' commands that do not change the batch.
  struct TLockState {
    bool Locked;    // every locked control and command disabled
    bool Unlocked;  // every locked control and command enabled
    bool OthersEnabled;
  };
  TLockState LockState() {
    TForm1Driver& f = Drive();
    const QWidget* locked[] = {
        f.ButtonAddFile,     f.ButtonClear,        f.ButtonRemove,      f.ButtonConvert,
        f.ComboOutputFormat, f.ComboVideoSize,     f.ComboVideoBitrate, f.ComboVideoFramerate,
        f.ComboAudioBitrate, f.ComboAudioChannels, f.ComboVideoCodec,   f.ComboSamplingRate,
        f.ComboAudioCodec,   f.ComboAspectRatio,   f.ComboLetterBox,    f.TrackBar1};
    const QAction* lockedCommands[] = {f.AddFiles1, f.Convert1, f.Exit1, f.SetAdditionalOptions1};
    TLockState state{true, true,
                     f.ButtonStopSmall->isEnabled() && f.ButtonBrowseForFolder->isEnabled()};
    for (const QWidget* control : locked) {
      state.Locked = state.Locked && !control->isEnabled();
      state.Unlocked = state.Unlocked && control->isEnabled();
    }
    for (const QAction* command : lockedCommands) {
      state.Locked = state.Locked && !command->isEnabled();
      state.Unlocked = state.Unlocked && command->isEnabled();
    }
    for (const QMenu* menu : {f.File1, f.Options1, f.Help1})
      state.OthersEnabled = state.OthersEnabled && menu->isEnabled();
    for (const QAction* command :
         {f.OpenOutputFolder1, f.ShowLog1, f.OpenHelpFile1, f.VisitOmbrixWebsite1, f.About1})
      state.OthersEnabled = state.OthersEnabled && command->isEnabled();
    return state;
  }

  fs::path FOutput;
  fs::path FInput;  // empty unless the test converts its own inputs
};

TEST_F(TBatchConversionTest, ConvertsTheCheckedRowsOneAfterTheOtherAndSkipsTheUnchecked) {
  AddFiles({FixturePath(fxAviMpeg4Mp3), FixturePath(fxWav), FixturePath(fxMp4H264Aac)});
  Drive().SetRowChecked(1, false);
  Drive().EditRow(1, [](TRowRecord& ARow) { ARow.Status = rsAbort; });  // from an earlier batch

  Drive().ButtonConvertClick();
  EXPECT_TRUE(Drive().ConversionRunning());
  EXPECT_EQ(Drive().ListviewItem(), 0);
  const TLockState during = LockState();
  EXPECT_TRUE(during.Locked);
  EXPECT_TRUE(during.OthersEnabled);
  // Closing is refused while the row converts; the window stays.
  EXPECT_FALSE(Form().close());
  EXPECT_TRUE(Form().isVisible());

  RunUntilCompleted();
  EXPECT_EQ(FDialogs.Informations, (TTexts{"All Conversions Completed"}));
  EXPECT_EQ(Statuses(), (TTexts{"Done", "Abort", "Done"}));
  EXPECT_FALSE(Drive().ConversionRunning());
  EXPECT_FALSE(Drive().TimerConvertAgain->isActive());
  EXPECT_EQ(Drive().ProgressBar1->value(), 0);
  EXPECT_TRUE(LockState().Unlocked);
  EXPECT_TRUE(FDialogs.Confirmations.empty());

  const std::string aviOut = OutputName(fxAviMpeg4Mp3, ".avi");
  const std::string mp4Out = OutputName(fxMp4H264Aac, ".avi");
  EXPECT_EQ(OutputNames(), (TTexts{std::min(aviOut, mp4Out), std::max(aviOut, mp4Out)}));
  const TProbedOutput expected{"avi", "mpeg4", "mp3"};
  EXPECT_EQ(Probe((FOutput / aviOut).string()), expected);
  EXPECT_EQ(Probe((FOutput / mp4Out).string()), expected);

  // Between batches the window closes.
  EXPECT_TRUE(Form().close());
}

TEST_F(TBatchConversionTest, ARealMediaRowConvertsWithAnotherPreset) {
  Choose(*Drive().ComboOutputFormat, "iPod (*.mp4)");
  AddFiles({FixturePath(fxRealMediaRv10Ac3)});
  Drive().ButtonConvertClick();
  RunUntilCompleted();
  EXPECT_EQ(Statuses(), (TTexts{"Done"}));
  const std::string output = OutputName(fxRealMediaRv10Ac3, ".mp4");
  ASSERT_EQ(OutputNames(), (TTexts{output}));
  EXPECT_EQ(Probe((FOutput / output).string()),
            (TProbedOutput{"mov,mp4,m4a,3gp,3g2,mj2", "mpeg4", "ac3"}));
}

TEST_F(TBatchConversionTest, FailedRowsKeepTheirStatusAndReasonAndTheBatchGoesOn) {
  // Unreadable text, a convertible file, and last a file without audio.
  AddFiles({FixturePath(fxTextAsRm), FixturePath(fxAviMpeg4Mp3), FixturePath(fxUnknownDuration)});
  Drive().ButtonConvertClick();
  RunUntilCompleted();
  EXPECT_EQ(FDialogs.Informations, (TTexts{"All Conversions Completed"}));
  EXPECT_EQ(Statuses(), (TTexts{"Fail", "Done", "Fail-This file has no audio"}));
  EXPECT_NE(Drive().StatusReason(0), "");
  EXPECT_EQ(Drive().StatusReason(1), "");
  EXPECT_EQ(Drive().StatusReason(2), "This file has no audio");
  EXPECT_EQ(OutputNames(), (TTexts{OutputName(fxAviMpeg4Mp3, ".avi")}));
  EXPECT_TRUE(LockState().Unlocked);
}

TEST_F(TBatchConversionTest, StopAnsweredNoResumesAndYesAbortsWithoutCompletion) {
  AddFiles({FixturePath(fxAviMpeg4Mp3), FixturePath(fxMp4H264Aac)});
  Drive().ButtonConvertClick();
  ASSERT_TRUE(Drive().ConversionRunning());
  FDialogs.ConfirmAnswer = false;
  Drive().ButtonStopSmall->click();
  EXPECT_EQ(FDialogs.Confirmations, (TTexts{"Stop all conversions?"}));
  EXPECT_TRUE(Drive().ConversionRunning());
  EXPECT_TRUE(LockState().Locked);
  RunUntilCompleted();
  EXPECT_EQ(Statuses(), (TTexts{"Done", "Done"}));
  EXPECT_EQ(OutputNames().size(), 2u);

  FDialogs.Informations.clear();
  Drive().ButtonConvertClick();
  ASSERT_TRUE(Drive().ConversionRunning());
  FDialogs.ConfirmAnswer = true;
  Drive().ButtonStopSmall->click();
  EXPECT_EQ(FDialogs.Confirmations.size(), 2u);
  EXPECT_FALSE(Drive().ConversionRunning());
  EXPECT_TRUE(Drive().StopRequested());
  EXPECT_TRUE(LockState().Unlocked);
  EXPECT_FALSE(Drive().TimerConvertAgain->isActive());
  // Late deliveries of the stopped encoder change nothing.
  ServeEventsFor(std::chrono::milliseconds(100));
  // The stopped row is marked; the second row was never reached and no completion follows.
  EXPECT_EQ(Statuses(), (TTexts{"Abort", "Done"}));
  EXPECT_EQ(Drive().ListviewItem(), 0);
  EXPECT_TRUE(FDialogs.Informations.empty());
  EXPECT_TRUE(Form().close());

  // A stopped batch leaves the encoder ready for the next one.
  Drive().ButtonConvertClick();
  RunUntilCompleted();
  EXPECT_EQ(Statuses(), (TTexts{"Done", "Done"}));
  EXPECT_EQ(FDialogs.Confirmations.size(), 2u);
}

TEST_F(TBatchConversionTest, AListWithoutCheckedRowsStillCompletes) {
  AddFiles({FixturePath(fxAviMpeg4Mp3), FixturePath(fxWav)});
  Drive().UncheckAllItems1Click();
  Drive().Convert1->trigger();
  RunUntilCompleted();
  EXPECT_EQ(FDialogs.Informations, (TTexts{"All Conversions Completed"}));
  EXPECT_EQ(Statuses(), (TTexts{"", ""}));
  EXPECT_EQ(Drive().ListviewItem(), 1);
  EXPECT_TRUE(OutputNames().empty());
  EXPECT_TRUE(LockState().Unlocked);
}

TEST_F(TBatchConversionTest, StopWithoutABatchAsksNothing) {
  Drive().ButtonStopSmall->click();
  EXPECT_TRUE(FDialogs.Confirmations.empty());
  EXPECT_TRUE(LockState().Unlocked);
  EXPECT_FALSE(Drive().ConversionRunning());
}

TEST_F(TBatchConversionTest, ConvertChecksTheListAndTheOutputFolderFirst) {
  Drive().ButtonConvertClick();
  EXPECT_EQ(FDialogs.Informations, (TTexts{"Please Add Files To Convert!"}));
  EXPECT_TRUE(FDialogs.BrowseRequests.empty());

  AddFiles({FixturePath(fxAviMpeg4Mp3)});
  Drive().EditRow(0, [](TRowRecord& ARow) { ARow.FrameNumber = 12; });
  Drive().EditOutputFolder->clear();
  FDialogs.Informations.clear();
  Drive().ButtonConvertClick();
  EXPECT_EQ(FDialogs.Informations, (TTexts{"Please select an output folder!"}));
  EXPECT_EQ(FDialogs.BrowseRequests.size(), 1u);
  EXPECT_EQ(Drive().CellText(0, lcFrames), "");

  const std::string deleted = (FOutput / "gone").string() + " ";
  Drive().EditOutputFolder->setText(QString::fromStdString(deleted));
  FDialogs.Informations.clear();
  Drive().ButtonConvertClick();
  EXPECT_EQ(FDialogs.Informations,
            (TTexts{"The output folder \"" + deleted +
                    "\"\n\rdoes not exist or has been deleted!\n\rPlease choose a new output "
                    "folder."}));
  EXPECT_EQ(FDialogs.BrowseRequests.size(), 2u);
  EXPECT_FALSE(Drive().ConversionRunning());
  EXPECT_TRUE(LockState().Unlocked);
  EXPECT_EQ(Drive().CellText(0, lcStatus), "");

  // Once the folder exists the batch starts.
  Drive().EditOutputFolder->setText(QString::fromStdString(FOutput.string()));
  FDialogs.Informations.clear();
  Drive().ButtonConvertClick();
  EXPECT_TRUE(Drive().ConversionRunning());
  RunUntilCompleted();
  EXPECT_EQ(Drive().CellText(0, lcStatus), "Done");
}

TEST_F(TBatchConversionTest, AnOverwrittenOutputThatIsTheInputFailsAndLeavesTheInput) {
  const fs::path input = FOutput / "clip.avi";
  fs::copy_file(FixturePath(fxAviMpeg4Mp3), input);
  const std::string before = FileBytes(input.string());
  AddFiles({input.string(), FixturePath(fxMp4H264Aac)});
  Drive().Form4->CheckBoxOverWrite->setChecked(true);
  Drive().ButtonConvertClick();
  RunUntilCompleted();
  EXPECT_EQ(Statuses(), (TTexts{"Fail", "Done"}));
  EXPECT_EQ(FileBytes(input.string()), before);
  EXPECT_EQ(OutputNames(), (TTexts{"clip.avi", OutputName(fxMp4H264Aac, ".avi")}));
}

// Overwriting, a row never writes over an input the batch has still to convert, nor over its own
// input; without overwriting both rows take free names. The inputs keep their bytes throughout.
TEST_F(TBatchConversionTest, AnOutputNeverReplacesAnInputStillToConvert) {
  const TPathFileName first = FixturePath(fxMp4H264Aac);
  const std::string name = OutputName(fxMp4H264Aac, ".avi");
  const fs::path second = FOutput / name;  // where the first row's output would go
  fs::copy_file(FixturePath(fxAviMpeg4Mp3), second);
  const std::string before = FileBytes(second.string());
  AddFiles({first, second.string()});
  Drive().Form4->CheckBoxOverWrite->setChecked(true);
  Drive().ButtonConvertClick();
  RunUntilCompleted();
  EXPECT_EQ(Statuses(), (TTexts{"Fail", "Fail"}));
  EXPECT_NE(Drive().StatusReason(0).find("would overwrite the input file"), std::string::npos)
      << Drive().StatusReason(0);
  EXPECT_EQ(FileBytes(second.string()), before);
  EXPECT_EQ(OutputNames(), (TTexts{name}));

  Drive().Form4->CheckBoxOverWrite->setChecked(false);
  FDialogs.Informations.clear();
  Drive().ButtonConvertClick();
  RunUntilCompleted();
  EXPECT_EQ(Statuses(), (TTexts{"Done", "Done"}));
  EXPECT_EQ(FileBytes(second.string()), before);
  const std::string stem = fs::path(name).stem().string();
  EXPECT_EQ(OutputNames(), (TTexts{stem + "-1.avi", stem + "-2.avi", name}));
  EXPECT_EQ(Probe((FOutput / (stem + "-2.avi")).string()).VideoCodec, "mpeg4");
}

// A stop signal while a row converts stops the batch as Stop does, without a question: the row
// ends "Abort" and its output is closed properly under its name, with nothing else left.
TEST_F(TBatchConversionTest, AStopSignalStopsTheBatchCleanly) {
  const fs::path input =
      fs::temp_directory_path() / ("vorandel-batch-long-" + std::to_string(::getpid()) + ".avi");
  {
    // A minute of generated media: still converting when the first progress shows.
    TCustomFFmpeg job(2);
    job.SetExtOption("f", "lavfi");
    ASSERT_TRUE(
        job.add_input_file("testsrc=duration=60:size=320x240:rate=25[out0];sine=duration=60[out1]"))
        << job.LastErrMsg();
    job.SetExtOption("vcodec", "mpeg4");
    job.SetExtOption("acodec", "libmp3lame");
    ASSERT_GE(job.add_output_file(input.string(), false), 1) << job.LastErrMsg();
    job.StartConvert(false);
    ASSERT_TRUE(job.Finished()) << job.FatalMessage();
  }
  InstallStopSignals();
  Start();  // the window watches the signals from its start
  Form().show();
  Choose(*Drive().ComboOutputFormat, AviFormat);
  Drive().EditOutputFolder->setText(QString::fromStdString(FOutput.string()));
  AddFiles({input.string(), FixturePath(fxWav)});
  Drive().ButtonConvertClick();
  RunUntil([this] { return Drive().CellText(0, lcStatus).ends_with("%"); });
  ::raise(SIGTERM);
  RunUntil([this] { return !Drive().ConversionRunning(); });
  fs::remove(input);
  EXPECT_EQ(StopSignal(), SIGTERM);
  EXPECT_TRUE(Drive().StopRequested());
  EXPECT_TRUE(FDialogs.Confirmations.empty());
  EXPECT_EQ(Statuses(), (TTexts{"Abort", ""}));
  EXPECT_TRUE(FDialogs.Informations.empty()) << "no completion";
  EXPECT_TRUE(LockState().Unlocked);
  const std::string output = input.stem().string() + ".avi";
  EXPECT_EQ(OutputNames(), (TTexts{output}));
  EXPECT_EQ(Probe((FOutput / output).string()), (TProbedOutput{"avi", "mpeg4", "mp3"}));
}

TEST_F(TBatchConversionTest, AnUnreadableNumberFailsTheRowAndTheBatchGoesOn) {
  AddFiles({FixturePath(fxAviMpeg4Mp3), FixturePath(fxMp4H264Aac)});
  Drive().ComboAudioBitrate->setCurrentIndex(-1);  // no bit rate selected: not a number
  Drive().ButtonConvertClick();
  RunUntilCompleted();
  EXPECT_EQ(FDialogs.Informations, (TTexts{"All Conversions Completed"}));
  EXPECT_EQ(Statuses(), (TTexts{"Fail", "Fail"}));
  EXPECT_NE(Drive().StatusReason(0), "");
  EXPECT_TRUE(OutputNames().empty());
}

// Many short rows while the GUI thread is busy in the row's terminate notice for a varying
// time (longer than a timer tick for some rows): every row still ends with its own status, rows
// the batch skips keep theirs, and no row converts while ConversionRunning is false
// (which would let the window close and Stop end the batch without asking).
TEST_F(TBatchConversionTest, EveryRowGetsItsOwnStatusWhileTheGUIThreadIsBusy) {
  constexpr int Rows = 30;
  AddFiles(std::vector<TPathFileName>(Rows, FixturePath(fxAviMpeg4Mp3)));
  TTexts expected;
  for (int row = 0; row < Rows; ++row) {
    if (row % 4 == 3) {
      Drive().SetRowChecked(row, false);
      // From an earlier batch: kept.
      Drive().EditRow(row, [](TRowRecord& ARow) { ARow.Status = rsAbort; });
      expected.push_back("Abort");
    } else {
      expected.push_back("Done");
    }
  }
  const auto rowConverts = [this] { return Drive().Converters.Converting(0); };
  // The rows seen converting while ConversionRunning was false, and those that showed
  // progress meanwhile.
  std::set<int> clearedWhileConverting;
  std::set<int> progressWhileNotRunning;
  const auto check = [&] {
    if (!Drive().ConversionRunning() && rowConverts())
      clearedWhileConverting.insert(Drive().ListviewItem());
  };
  int notices = 0;
  const int busyMilliseconds[] = {0, 150, 30, 120, 60};
  Drive().Converters.SetEvents(
      [&](int ASlot, const TProgressInfo& AInfo) {
        if (!Drive().ConversionRunning()) progressWhileNotRunning.insert(Drive().ListviewItem());
        Drive().SlotProgress(ASlot, AInfo);
      },
      [&](int ASlot, const TTerminateInfo& AInfo) {
        if (AInfo.TaskIndex >= 0)
          QThread::msleep(busyMilliseconds[notices++ % std::size(busyMilliseconds)]);
        Drive().SlotTerminate(ASlot, AInfo);
        check();
      });

  Drive().ButtonConvertClick();
  RunUntil([&] {
    check();
    return !FDialogs.Informations.empty();
  });
  EXPECT_EQ(Statuses(), expected);
  EXPECT_EQ(clearedWhileConverting, std::set<int>{});
  EXPECT_EQ(progressWhileNotRunning, std::set<int>{});
  EXPECT_EQ(notices, Rows - Rows / 4);
  EXPECT_EQ(FDialogs.Informations, (TTexts{"All Conversions Completed"}));
  EXPECT_EQ(OutputNames().size(), static_cast<std::size_t>(Rows - Rows / 4));
}

TEST_F(TBatchConversionTest, ProgressShowsPercentFramesAndSizeOfTheCurrentRow) {
  AddFiles({FixturePath(fxAviMpeg4Mp3), FixturePath(fxWav)});
  Drive().SetListviewItem(1);
  struct TCase {
    int FrameNumber;
    std::int64_t CurrentSize, CurrentDuration, TotalDuration;
    const char *Status, *Frames, *Size;
    int Bar;
  };
  const TCase cases[] = {
      {-1, 2500000, 3000000, 2000000, "100%", " ", "File Size : 2 MBytes", 100},
      {42, 3500000, 500000, 2000000, "25%", "42", "File Size : 4 MBytes", 25},
      {0, 0, 100, 0, "0%", "0", "File Size : 0 MBytes", 0},
  };
  for (const TCase& c : cases) {
    TProgressInfo info;
    info.FrameNumber = c.FrameNumber;
    info.CurrentSize = c.CurrentSize;
    info.CurrentDuration = c.CurrentDuration;
    info.TotalDuration = c.TotalDuration;
    Drive().VextorProgress(nullptr, &info);
    EXPECT_EQ(Drive().CellText(1, lcStatus), c.Status);
    EXPECT_EQ(Drive().CellText(1, lcFrames), c.Frames);
    EXPECT_EQ(Drive().StatusPanelText(1), c.Size);
    EXPECT_EQ(Drive().ProgressBar1->value(), c.Bar);
    EXPECT_EQ(Drive().CellText(0, lcStatus), "");
  }
}

// ---- Several rows at once ----------------------------------------------------------------------

// Two rows at once with real conversions: a long first row converts while the rows after it
// end one by one on the other encoder (out of list order), rows fail and are skipped meanwhile,
// and every row ends with its own status and shows its progress in its own row; each output is
// checked against its own row's request (the rows last 60 s and 4 s, so an output checked
// against another row's request fails), inputs of one name get files of their own, "Files 1, 2
// of 6" tells both rows, the bar shows the batch's share, the counts add up, and the window is
// locked until the last row ended.
TEST_F(TBatchConversionTest, TwoAtOnceGiveEveryRowItsOwnStatus) {
  ConvertTwoAtOnce();
  // Long enough to convert until the rows after it ended, also while the second row's worker
  // starts on a busy machine.
  const TPathFileName longRow = GeneratedAvi("long.avi", 60);
  const TPathFileName second = GeneratedAvi("clip.avi", 4);
  const TPathFileName sameName = CopyInFolder(FixturePath(fxAviMpeg4Mp3), "other");
  ASSERT_EQ(fs::path(sameName).filename(), "avi-mpeg4-mp3.avi");
  const TPathFileName sameNameAgain = CopyInFolder(FixturePath(fxAviMpeg4Mp3), "again");
  AddFiles({longRow, second, sameName, FixturePath(fxTextAsRm), FixturePath(fxWav),
            FixturePath(fxUnknownDuration), sameNameAgain});
  Drive().SetRowChecked(4, false);
  Drive().EditRow(4, [](TRowRecord& ARow) { ARow.Status = rsAbort; });  // from an earlier batch

  // Whether every row that converts is known to the batch, at each event.
  int most = 0;
  bool clearedWhileConverting = false;
  int lastBar = 0;
  bool barWentBack = false;
  const auto check = [&] {
    const int converting = RowsConverting();
    most = std::max(most, converting);
    if (converting > 0 && !Drive().ConversionRunning()) clearedWhileConverting = true;
    if (converting > static_cast<int>(Drive().EncoderRows().size())) clearedWhileConverting = true;
  };
  bool progressElsewhere = false;
  std::vector<int> endOrder;  // rows in the order their conversions ended
  Drive().Converters.SetEvents(
      [&](int ASlot, const TProgressInfo& AInfo) {
        const auto row = Drive().EncoderRows().find(ASlot);
        Drive().SlotProgress(ASlot, AInfo);
        // The percentage shows in the row of the slot that reported it.
        progressElsewhere =
            progressElsewhere || row == Drive().EncoderRows().end() ||
            Drive().CellText(row->second, lcStatus) !=
                RowStatusText(rsConverting,
                              PercentDone(AInfo.CurrentDuration, AInfo.TotalDuration).value_or(0));
        barWentBack = barWentBack || Drive().ProgressBar1->value() < lastBar;
        lastBar = Drive().ProgressBar1->value();
        check();
      },
      [&](int ASlot, const TTerminateInfo& AInfo) {
        const auto row = Drive().EncoderRows().find(ASlot);
        if (AInfo.TaskIndex >= 0 && row != Drive().EncoderRows().end())
          endOrder.push_back(row->second);
        Drive().SlotTerminate(ASlot, AInfo);
        check();
      });

  Drive().ButtonConvertClick();
  // The first row's worker prepares it meanwhile; the walk goes on once it started.
  EXPECT_EQ(Drive().EncoderRows().size(), 1u) << "Convert starts the first row at once";
  RunUntil([this] { return Drive().Batch.Rows()[1].Converting; });
  EXPECT_EQ(Drive().EncoderRows().size(), 2u) << "a row converts on each encoder";
  TBatchRowState converting;
  converting.EncoderRows = Drive().EncoderRows();
  EXPECT_EQ(ConvertingRows(converting), (std::vector{0, 1}));
  EXPECT_EQ(Drive().StatusPanelText(0), "Files 1, 2 of 6");
  EXPECT_TRUE(LockState().Locked);
  EXPECT_FALSE(Form().close());
  RunUntil([&] {
    check();
    return !FDialogs.Informations.empty();
  });

  EXPECT_EQ(Statuses(), (TTexts{"Done", "Done", "Done", "Fail", "Abort",
                                "Fail-This file has no audio", "Done"}));
  // Each output was checked against its own row's request.
  EXPECT_EQ(Drive().StatusReason(0), "");
  EXPECT_EQ(Drive().StatusReason(1), "");
  EXPECT_NE(Drive().StatusReason(3), "");
  EXPECT_GE(most, 2) << "two rows converted at once";
  // Each started row ended once, the short second one while the long first one converted.
  ASSERT_EQ(endOrder.size(), 4u);
  EXPECT_EQ(endOrder.front(), 1) << ::testing::PrintToString(endOrder);
  std::sort(endOrder.begin(), endOrder.end());
  EXPECT_EQ(endOrder, (std::vector{0, 1, 2, 6}));
  EXPECT_FALSE(clearedWhileConverting);
  EXPECT_FALSE(progressElsewhere);
  EXPECT_FALSE(barWentBack);
  EXPECT_GT(lastBar, 0);
  EXPECT_EQ(FDialogs.Informations, (TTexts{"All Conversions Completed"}));
  EXPECT_EQ(Drive().StatusPanelText(3), "Done 4 \u00b7 Fail 2 \u00b7 Abort 0");
  EXPECT_EQ(Drive().ProgressBar1->value(), 0);
  EXPECT_FALSE(Drive().ConversionRunning());
  EXPECT_FALSE(Drive().TimerConvertAgain->isActive());
  EXPECT_TRUE(LockState().Unlocked);
  EXPECT_TRUE(Drive().EncoderRows().empty());

  EXPECT_EQ(OutputNames(),
            (TTexts{"avi-mpeg4-mp3-1.avi", "avi-mpeg4-mp3.avi", "clip.avi", "long.avi"}));
  for (const std::string& name : OutputNames())
    EXPECT_EQ(Probe((FOutput / name).string()), (TProbedOutput{"avi", "mpeg4", "mp3"})) << name;
}

// Stop while two rows convert: the question comes once with both paused, No lets both go on, Yes
// stops both: each ends "Abort" with its file closed and in place, nothing is left half written or
// under a temporary name, no further row starts and no completion follows.
TEST_F(TBatchConversionTest, StopDuringTwoAtOnceAbortsBothAndLeavesWholeFiles) {
  ConvertTwoAtOnce();
  const TPathFileName first = GeneratedAvi("first.avi", 40);
  const TPathFileName second = (FInput / "second.avi").string();
  fs::copy_file(first, second);
  AddFiles({first, second, FixturePath(fxAviMpeg4Mp3)});
  Drive().ButtonConvertClick();
  const auto bothShowProgress = [this] {
    return Drive().CellText(0, lcStatus).ends_with("%") &&
           Drive().CellText(1, lcStatus).ends_with("%");
  };
  RunUntil(bothShowProgress);
  ASSERT_EQ(RowsConverting(), 2);

  FDialogs.ConfirmAnswer = false;
  Drive().ButtonStopSmall->click();
  EXPECT_EQ(FDialogs.Confirmations, (TTexts{"Stop all conversions?"}));
  EXPECT_TRUE(Drive().ConversionRunning());
  EXPECT_TRUE(Drive().TimerConvertAgain->isActive());
  EXPECT_FALSE(Drive().Converters.Paused());
  EXPECT_EQ(RowsConverting(), 2);

  FDialogs.ConfirmAnswer = true;
  Drive().ButtonStopSmall->click();
  EXPECT_EQ(FDialogs.Confirmations.size(), 2u);
  EXPECT_FALSE(Drive().ConversionRunning());
  EXPECT_TRUE(Drive().StopRequested());
  EXPECT_EQ(RowsConverting(), 0);
  EXPECT_TRUE(LockState().Unlocked);
  EXPECT_FALSE(Drive().TimerConvertAgain->isActive());
  ServeEventsFor(std::chrono::milliseconds(100));
  EXPECT_EQ(Statuses(), (TTexts{"Abort", "Abort", ""}));
  EXPECT_TRUE(FDialogs.Informations.empty());
  EXPECT_EQ(Drive().StatusPanelText(3), "Done 0 \u00b7 Fail 0 \u00b7 Abort 2");
  // Only the two stopped rows' files, each whole: shorter than its input and readable to its end.
  EXPECT_EQ(OutputNames(), (TTexts{"first.avi", "second.avi"}));
  for (const std::string& name : OutputNames()) {
    EXPECT_EQ(Probe((FOutput / name).string()), (TProbedOutput{"avi", "mpeg4", "mp3"})) << name;
    TProbeFacts facts;
    {
      TFFDecoder probe(nullptr);
      facts = ProbeFactsOf(probe, (FOutput / name).string());
    }
    EXPECT_GT(facts.Duration, 0) << name;
    EXPECT_LT(facts.Duration, 40 * 1000000LL) << name;
  }
}

// ---- Worker processes --------------------------------------------------------------------------

// A conversion worker that crashes during a two-at-once batch fails its own row: "Fail" with the
// reason in the tooltip and the log, no temporary left; the other rows end "Done" with outputs
// that probe as they should, and the window goes on (the batch completes and unlocks it, and it
// adds and converts again).
TEST_F(TBatchConversionTest, AWorkerThatCrashesFailsOnlyItsRow) {
  ConvertTwoAtOnce();
  const TPathFileName good = GeneratedAvi("good.avi", 2);
  const TPathFileName crash = GeneratedAvi("crash.avi", 2);
  const TPathFileName aborts = GeneratedAvi("abort.avi", 2);
  const TPathFileName last = GeneratedAvi("last.avi", 2);
  AddFiles({good, crash, aborts, last});
  // The probe and preview workers started without faults (the pictures are made before the
  // environment changes, which no thread may read meanwhile); the conversion workers start with
  // them.
  RunUntil([this] {
    for (int row = 0; row < Drive().RowCount(); ++row)
      if (!Drive().RowPicturesReady(row)) return false;
    return true;
  });
  SetWorkerFaults("segv:crash.avi,abort:abort.avi");
  Drive().ButtonConvertClick();
  RunUntilCompleted();
  ClearWorkerFaults();
  EXPECT_EQ(Statuses(), (TTexts{"Done", "Fail", "Fail", "Done"}));
  const std::string reason =
      "The conversion process ended unexpectedly (signal 11, Segmentation fault)";
  EXPECT_EQ(Drive().StatusReason(1), reason);
  EXPECT_EQ(Drive().StatusReason(2),
            "The conversion process ended unexpectedly (signal 6, Aborted)");
  EXPECT_EQ(Drive().CellData(1, lcStatus, Qt::ToolTipRole).toString().toStdString(), reason);
  bool logged = false;
  for (const TLogEntry& entry : Drive().LogBook.Entries())
    logged = logged || entry.Text == crash + ": " + reason;
  EXPECT_TRUE(logged);
  EXPECT_EQ(OutputNames(), (TTexts{"good.avi", "last.avi"}));
  for (const std::string& name : OutputNames())
    EXPECT_EQ(Probe((FOutput / name).string()), (TProbedOutput{"avi", "mpeg4", "mp3"})) << name;
  EXPECT_TRUE(LockState().Unlocked);
  // The window goes on: another file, another batch.
  FDialogs.Informations.clear();
  FDialogs.FilesToOpen = {FixturePath(fxWav)};
  Drive().ButtonAddFileClick();
  ASSERT_EQ(Drive().RowCount(), 5);
  EXPECT_EQ(Drive().CellText(4, lcStatus), "");
  Drive().ButtonConvertClick();
  RunUntilCompleted();
  EXPECT_EQ(Drive().CellText(4, lcStatus), "Done");
}

// A file on which the probe worker crashes or hangs is added with "Error" and the reason; the
// worker starts again for the next file, and the window serves its events while a probe waits.
TEST_F(TBatchConversionTest, AFileThatEndsTheProbeIsMarkedErrorAndTheNextOnesAreProbed) {
  FInput = FOutput.string() + "-in";
  fs::create_directories(FInput);
  const TPathFileName good = GeneratedAvi("good.avi", 1);
  const TPathFileName crash = GeneratedAvi("crash.avi", 1);
  const TPathFileName hang = GeneratedAvi("hang.avi", 1);
  const TPathFileName after = GeneratedAvi("after.avi", 1);
  SetWorkerFaults("segv:crash.avi,hang:hang.avi", 3000);
  Drive().ProbeWorker.SetWatchdog(std::chrono::milliseconds(3000));
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
  ticker.start(50);
  const auto begin = std::chrono::steady_clock::now();
  AddFiles({good, crash, hang, after});
  const auto waited = std::chrono::steady_clock::now() - begin;
  ClearWorkerFaults();
  EXPECT_EQ(Statuses(), (TTexts{"", "Error", "Error", ""}));
  EXPECT_EQ(Drive().StatusReason(1),
            "The probe process ended unexpectedly (signal 11, Segmentation fault)");
  EXPECT_EQ(Drive().StatusReason(2), "The probe stopped responding");
  for (int row : {0, 3}) {
    EXPECT_EQ(Drive().CellText(row, lcVideoSize), "320x240") << row;
    EXPECT_EQ(Drive().CellText(row, lcFramerate), "25") << row;
  }
  // The watchdog's time waiting for the hung probe, with the window's timer going on meanwhile.
  EXPECT_GE(waited, std::chrono::milliseconds(3000));
  EXPECT_GE(ticks, 20);
}

// Records when a widget paints and, beside it, when a plain thread that sleeps in slices of 5 ms
// wakes up. A gap between two paints is measured in the reference thread's wake-ups within it:
// the time the machine gave a waiting thread, so that stalls of the whole machine (other
// programs on the cores) are not blamed on the window.
class TPaintRecorder : public QObject {
 public:
  static constexpr int cSliceMs = 5;

  explicit TPaintRecorder(QWidget& AWidget) : FWidget(AWidget) {
    AWidget.installEventFilter(this);
    // Something on the window changes all the time, so that it always has something to paint.
    FRepaint.callOnTimeout([this] { FWidget.update(); });
    FRepaint.start(cSliceMs);
    FReference = std::thread([this] {
      while (!FEnd) {
        std::this_thread::sleep_for(std::chrono::milliseconds(cSliceMs));
        std::lock_guard lock(FLock);
        if (FRecording) FWakeUps.push_back(std::chrono::steady_clock::now());
      }
    });
  }
  ~TPaintRecorder() override {
    FEnd = true;
    FReference.join();
    FWidget.removeEventFilter(this);
  }
  TPaintRecorder(const TPaintRecorder&) = delete;
  TPaintRecorder& operator=(const TPaintRecorder&) = delete;

  // From now on.
  void Record() {
    std::lock_guard lock(FLock);
    FPaints = {std::chrono::steady_clock::now()};
    FWakeUps.clear();
    FRecording = true;
  }
  // Until now.
  void End() {
    std::lock_guard lock(FLock);
    FRecording = false;
    FPaints.push_back(std::chrono::steady_clock::now());
  }
  // The longest time without a paint, in milliseconds of the machine's time: the reference
  // thread's wake-ups within it, times its slice.
  std::int64_t LongestGap() const {
    std::size_t most = 0;
    for (std::size_t i = 1; i < FPaints.size(); ++i)
      most = std::max<std::size_t>(
          most, std::count_if(FWakeUps.begin(), FWakeUps.end(), [&](const auto& AWake) {
            return AWake > FPaints[i - 1] && AWake < FPaints[i];
          }));
    return static_cast<std::int64_t>(most) * cSliceMs;
  }
  // The same on the wall clock.
  std::int64_t LongestWallGap() const {
    std::int64_t gap = 0;
    for (std::size_t i = 1; i < FPaints.size(); ++i)
      gap = std::max<std::int64_t>(
          gap, std::chrono::duration_cast<std::chrono::milliseconds>(FPaints[i] - FPaints[i - 1])
                   .count());
    return gap;
  }
  std::size_t Paints() const { return FPaints.size() - 2; }

 protected:
  bool eventFilter(QObject* AObject, QEvent* AEvent) override {
    if (AObject == &FWidget && AEvent->type() == QEvent::Paint) {
      std::lock_guard lock(FLock);
      if (FRecording) FPaints.push_back(std::chrono::steady_clock::now());
    }
    return false;
  }

 private:
  QWidget& FWidget;
  QTimer FRepaint;
  std::mutex FLock;
  std::vector<std::chrono::steady_clock::time_point> FPaints;
  std::vector<std::chrono::steady_clock::time_point> FWakeUps;
  bool FRecording = false;
  std::atomic<bool> FEnd{false};
  std::thread FReference;
};

// "Yes" to the Stop question while two files convert with an encoder whose wind-down takes a
// while (H.264 with its look-ahead): the window goes on painting while the two stop, never more
// than 100 ms without a picture beyond the machine's own stalls, and both stop together.
TEST_F(TBatchConversionTest, TheWindowPaintsWhileTwoConversionsStop) {
  // As in the program: the GUI thread's waits serve the window's events.
  TQtMainThreadWaker waker;
  ConvertTwoAtOnce();
  const TPathFileName first = GeneratedAvi("first.avi", 8, 1280, 720);
  const TPathFileName second = (FInput / "second.avi").string();
  fs::copy_file(first, second);
  Choose(*Drive().ComboOutputFormat, "MP4 - MPEG4 Video (*.mp4)");
  Choose(*Drive().ComboVideoCodec, "h264");
  AddFiles({first, second});
  Drive().ButtonConvertClick();
  RunUntil([this] {
    return Drive().CellText(0, lcStatus).ends_with("%") &&
           Drive().CellText(1, lcStatus).ends_with("%");
  });
  ASSERT_EQ(RowsConverting(), 2);

  TPaintRecorder recorder(*Drive().ListView1->viewport());
  FDialogs.ConfirmAnswer = true;
  recorder.Record();
  const auto asked = std::chrono::steady_clock::now();
  Drive().ButtonStopSmall->click();
  const auto stopped = std::chrono::steady_clock::now();
  ServeEventsFor(std::chrono::milliseconds(50));
  recorder.End();
  const std::int64_t stopTook =
      std::chrono::duration_cast<std::chrono::milliseconds>(stopped - asked).count();
  RecordProperty("StopMs", std::to_string(stopTook));
  RecordProperty("LongestPaintGapMs", std::to_string(recorder.LongestGap()));
  RecordProperty("LongestWallClockPaintGapMs", std::to_string(recorder.LongestWallGap()));
  std::cout << "stop took " << stopTook << " ms, " << recorder.Paints() << " paints, longest gap "
            << recorder.LongestGap() << " ms of machine time (" << recorder.LongestWallGap()
            << " ms on the wall clock)\n";
  EXPECT_EQ(Statuses(), (TTexts{"Abort", "Abort"}));
  EXPECT_LE(recorder.LongestGap(), 100)
      << "the stop took " << stopTook << " ms with " << recorder.Paints() << " paints";
}

// A conversion worker that hangs while it prepares its row (it never answers) does not hold the
// window: it goes on painting while the row waits for the worker, never more than 500 ms without
// a picture beyond the machine's own stalls (a responsiveness bound; waiting for the worker's
// answer is seconds). "Yes" to Stop then reaches the worker: the row ends "Abort" with nothing
// written, and the window is unlocked.
TEST_F(TBatchConversionTest, TheWindowPaintsWhileAWorkerPreparesItsRow) {
  TQtMainThreadWaker waker;
  const TPathFileName hangs = GeneratedAvi("hang.avi", 2);
  AddFiles({hangs});
  // The pictures are made before the environment changes, which no thread may read meanwhile.
  RunUntil([this] { return Drive().RowPicturesReady(0); });
  SetWorkerFaults("hang:hang.avi");  // the watchdog's own 60 s
  TPaintRecorder recorder(*Drive().ListView1->viewport());
  recorder.Record();
  Drive().ButtonConvertClick();
  // Longer than a worker takes to start and reach the file on a busy machine.
  ServeEventsFor(std::chrono::milliseconds(2500));
  recorder.End();
  ClearWorkerFaults();
  std::cout << recorder.Paints() << " paints, longest gap " << recorder.LongestGap()
            << " ms of machine time (" << recorder.LongestWallGap() << " ms on the wall clock)\n";
  EXPECT_LE(recorder.LongestGap(), 500);
  EXPECT_TRUE(LockState().Locked);
  FDialogs.ConfirmAnswer = true;
  Drive().ButtonStopSmall->click();
  RunUntil([this] { return LockState().Unlocked; });
  EXPECT_EQ(Statuses(), TTexts{"Abort"});
  EXPECT_EQ(OutputNames(), TTexts{});
}

// Pause with two files converting at once (Ctrl+P, File > Pause, the status bar's button): both
// encoders wait, their progress and the batch's working time stand still, the status bar and the
// title say "Paused", "No" to the Stop question leaves the batch paused; Resume lets both go on;
// Stop from the paused state ends both "Abort" while the window goes on painting.
TEST_F(TBatchConversionTest, PauseAndResumeTwoAtOnceThenStopFromPaused) {
  TQtMainThreadWaker waker;
  ConvertTwoAtOnce();
  const TPathFileName first = GeneratedAvi("first.avi", 40);
  const TPathFileName second = (FInput / "second.avi").string();
  fs::copy_file(first, second);
  AddFiles({first, second, FixturePath(fxAviMpeg4Mp3)});
  EXPECT_EQ(Drive().PauseResume1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
  EXPECT_TRUE(Drive().File1->actions().contains(Drive().PauseResume1));
  // No batch, nothing to pause.
  EXPECT_FALSE(Drive().ButtonPause->isVisible());
  Drive().PauseResume1->trigger();
  EXPECT_FALSE(Drive().Batch.Paused());
  EXPECT_EQ(Drive().PauseResume1->text(), "&Pause");
  EXPECT_EQ(Form().windowTitle(), "Vorandel");
  Drive().ButtonConvertClick();
  EXPECT_TRUE(Drive().ButtonPause->isVisible());
  const auto both = [this] {
    const std::vector<TRowRecord>& rows = Drive().Batch.Rows();
    return rows[0].Converting && rows[1].Converting && rows[0].Current > 0 && rows[1].Current > 0;
  };
  RunUntil(both);
  ASSERT_EQ(RowsConverting(), 2);

  const auto progress = [this] {
    const std::vector<TRowRecord>& rows = Drive().Batch.Rows();
    return std::vector<std::int64_t>{rows[0].Current, rows[1].Current};
  };
  Drive().ButtonPause->click();
  // Every worker converting is told (its progress stands still below).
  EXPECT_TRUE(Drive().Converters.Paused());
  EXPECT_EQ(Drive().PauseResume1->text(), "&Resume");
  EXPECT_TRUE(Drive().StatusPanelText(3).starts_with("Paused \u00b7 Batch "))
      << Drive().StatusPanelText(3);
  EXPECT_TRUE(Form().windowTitle().startsWith("Paused \u00b7 "))
      << Form().windowTitle().toStdString();
  // A progress notice on its way may still come; then nothing moves.
  ServeEventsFor(std::chrono::milliseconds(300));
  const std::vector<std::int64_t> atPause = progress();
  const std::vector<std::string> statusesAtPause = Statuses();
  const std::int64_t workedAtPause = Drive().Batch.BatchClock().Elapsed(SteadyNow());
  ServeEventsFor(std::chrono::milliseconds(1500));
  EXPECT_EQ(progress(), atPause);
  EXPECT_EQ(Statuses(), statusesAtPause);
  EXPECT_EQ(Drive().Batch.BatchClock().Elapsed(SteadyNow()), workedAtPause);
  EXPECT_EQ(Drive().Batch.StartedRows(), (std::vector{0, 1}));

  // "No" to Stop: still paused.
  FDialogs.ConfirmAnswer = false;
  Drive().ButtonStopSmall->click();
  EXPECT_EQ(FDialogs.Confirmations, (TTexts{"Stop all conversions?"}));
  ServeEventsFor(std::chrono::milliseconds(500));
  EXPECT_TRUE(Drive().Batch.Paused());
  EXPECT_TRUE(Drive().Converters.Paused());
  EXPECT_EQ(progress(), atPause);

  // Resumed (the menu's command): both go on, the clock with them.
  Drive().PauseResume1->trigger();
  EXPECT_FALSE(Drive().Batch.Paused());
  // Every worker converting is told (its progress stands still below).
  EXPECT_FALSE(Drive().Converters.Paused());
  EXPECT_EQ(Drive().PauseResume1->text(), "&Pause");
  EXPECT_FALSE(Drive().StatusPanelText(3).starts_with("Paused"));
  EXPECT_FALSE(Form().windowTitle().startsWith("Paused"));
  RunUntil([&] {
    const std::vector<std::int64_t> now = progress();
    return now[0] > atPause[0] && now[1] > atPause[1];
  });
  EXPECT_GT(Drive().Batch.BatchClock().Elapsed(SteadyNow()), workedAtPause);

  // Paused again, then stopped: both end "Abort", the window paints on and is unlocked.
  Drive().PauseResume1Click();
  ASSERT_TRUE(Drive().Batch.Paused());
  TPaintRecorder recorder(*Drive().ListView1->viewport());
  FDialogs.ConfirmAnswer = true;
  recorder.Record();
  Drive().ButtonStopSmall->click();
  ServeEventsFor(std::chrono::milliseconds(100));
  recorder.End();
  EXPECT_EQ(Statuses(), (TTexts{"Abort", "Abort", ""}));
  EXPECT_EQ(RowsConverting(), 0);
  EXPECT_FALSE(Drive().ConversionRunning());
  EXPECT_TRUE(LockState().Unlocked);
  EXPECT_EQ(Drive().PauseResume1->text(), "&Pause");
  EXPECT_FALSE(Drive().ButtonPause->isVisible());
  EXPECT_EQ(Form().windowTitle(), "Vorandel");
  EXPECT_EQ(Drive().StatusPanelText(3), "Done 0 \u00b7 Fail 0 \u00b7 Abort 2");
  EXPECT_LE(recorder.LongestGap(), 100);
  EXPECT_EQ(OutputNames(), (TTexts{"first.avi", "second.avi"}));
}

}  // namespace
