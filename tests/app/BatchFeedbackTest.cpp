// SPDX-License-Identifier: GPL-3.0-or-later
// What the window tells about a batch, with real conversions: "File k of n" and the title while
// converting, how the rows ended, failed rows that stand out with their reasons in the tooltip and
// the log, the check of every "Done" output, and the desktop notification at the end.
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "../platform/TestFiles.h"
#include "DBusNotifications.h"
#include "FFDecode.h"
#include "FFLoad.h"
#include "FFOwners.h"
#include "Fixtures.h"
#include "LogWindow.h"
#include "MediaWriter.h"
#include "WindowFixture.h"

namespace {

namespace fs = std::filesystem;
using TTexts = std::vector<std::string>;

const char* const AviFormat = "AVI - Audio Video Interleave (*.avi)";
const char* const Mp4Format = "MP4 - MPEG4 Video (*.mp4)";

void Check(int AResult, const char* AStep) {
  if (AResult < 0) throw std::runtime_error(std::string("cannot ") + AStep);
}

// An AVI with the video of ASource and a PCM audio stream that holds no sample at all: a
// converter that writes what it gets leaves an MP4 without audio.
void WriteWithEmptyAudio(const TPathFileName& ASource, const TPathFileName& AFileName) {
  AVFormatContext* rawInput = nullptr;
  Check(FF.avformat_open_input(&rawInput, ASource.c_str(), nullptr, nullptr), "open");
  TInputFormatPtr input(rawInput);
  Check(FF.avformat_find_stream_info(input.get(), nullptr), "analyse");
  AVFormatContext* rawOutput = nullptr;
  Check(FF.avformat_alloc_output_context2(&rawOutput, nullptr, "avi", AFileName.c_str()), "mux");
  TFormatContextPtr output(rawOutput);

  int videoIndex = -1;
  for (unsigned i = 0; i < input->nb_streams; ++i)
    if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) videoIndex = int(i);
  Check(videoIndex, "find video");
  const AVStream* videoIn = input->streams[videoIndex];
  AVStream* video = FF.avformat_new_stream(output.get(), nullptr);
  Check(FF.avcodec_parameters_copy(video->codecpar, videoIn->codecpar), "copy video");
  video->codecpar->codec_tag = 0;
  video->time_base = videoIn->time_base;
  AVStream* audio = FF.avformat_new_stream(output.get(), nullptr);
  AVCodecParameters& par = *audio->codecpar;
  par.codec_type = AVMEDIA_TYPE_AUDIO;
  par.codec_id = AV_CODEC_ID_PCM_S16LE;
  par.sample_rate = 44100;
  FF.av_channel_layout_default(&par.ch_layout, 2);
  par.bits_per_coded_sample = 16;
  par.block_align = 4;
  par.bit_rate = 44100 * 32;
  audio->time_base = {1, 44100};

  Check(FF.avio_open2(&output->pb, AFileName.c_str(), AVIO_FLAG_WRITE, nullptr, nullptr), "create");
  Check(FF.avformat_write_header(output.get(), nullptr), "write header");
  TPacketPtr packet(FF.av_packet_alloc());
  while (FF.av_read_frame(input.get(), packet.get()) >= 0) {
    if (packet->stream_index == videoIndex) {
      packet->stream_index = video->index;
      FF.av_packet_rescale_ts(packet.get(), videoIn->time_base, video->time_base);
      Check(FF.av_interleaved_write_frame(output.get(), packet.get()), "write");
    }
    FF.av_packet_unref(packet.get());
  }
  Check(FF.av_write_trailer(output.get()), "write trailer");
  FF.avio_closep(&output->pb);
}

// The first share of a file's bytes: its header still tells its whole length.
void WriteCutShort(const TPathFileName& ASource, const TPathFileName& AFileName, double AShare) {
  const std::string data = FileBytes(ASource);
  std::ofstream(AFileName, std::ios::binary)
      .write(data.data(), static_cast<std::streamsize>(data.size() * AShare));
}

class TBatchFeedbackTest : public TWindowFixture {
 protected:
  void SetUp() override {
    TWindowFixture::SetUp();
    FFolder = NewScratchFolder("vorandel-feedback");
    FOutput = FFolder / "out";
    fs::create_directories(FOutput);
    Form().show();
    Choose(*Drive().ComboOutputFormat, AviFormat);
    Drive().EditOutputFolder->setText(QString::fromStdString(FOutput.string()));
  }
  void TearDown() override {
    TWindowFixture::TearDown();
    std::error_code ignored;
    fs::remove_all(FFolder, ignored);
  }

  void AddFiles(const std::vector<TPathFileName>& AFiles) {
    FDialogs.FilesToOpen = AFiles;
    Drive().ButtonAddFileClick();
    ASSERT_EQ(Drive().RowCount(), static_cast<int>(AFiles.size()));
  }
  void RunUntilCompleted() {
    ASSERT_TRUE(RunEventsUntil([this] { return !FDialogs.Informations.empty(); }))
        << "the batch did not complete";
  }
  TTexts Statuses() {
    TTexts statuses;
    for (int row = 0; row < Drive().RowCount(); ++row)
      statuses.push_back(Drive().CellText(row, lcStatus));
    return statuses;
  }
  // A warning sign before the file name, which tells the reason too, and a red Status.
  bool StandsOut(int ARow) {
    const bool sign =
        !Drive().CellData(ARow, lcFileName, Qt::DecorationRole).value<QIcon>().isNull();
    EXPECT_EQ(Drive().CellData(ARow, lcFileName, Qt::ToolTipRole).toString(),
              Drive().CellData(ARow, lcStatus, Qt::ToolTipRole).toString());
    EXPECT_EQ(
        Drive().CellData(ARow, lcStatus, Qt::ForegroundRole).value<QBrush>().style() != Qt::NoBrush,
        sign);
    return sign;
  }
  // Whether the status bar's panel showing the text has room for all of it.
  bool Fits(int APanel, const std::string& AText) {
    Drive().SetStatusPanelText(APanel, AText);
    QCoreApplication::processEvents();
    for (const QLabel* label : Drive().StatusBar1->findChildren<QLabel*>())
      if (label->text() == QString::fromStdString(AText))
        return label->fontMetrics().horizontalAdvance(label->text()) <=
               label->contentsRect().width();
    ADD_FAILURE() << "no panel shows " << AText;
    return false;
  }
  // The log's lines, as the log window shows them under the filter.
  std::string LogLines(TLogLevel AFilter = llDebug) { return LogText(Drive().LogBook, AFilter); }

  fs::path FFolder;
  fs::path FOutput;
};

TEST_F(TBatchFeedbackTest, TheEndOfABatchCountsHowTheRowsEndedAndFailedRowsStandOut) {
  const TPathFileName unreadable = FixturePath(fxTextAsRm);
  const TPathFileName silent = FixturePath(fxUnknownDuration);  // no audio
  AddFiles({unreadable, FixturePath(fxAviMpeg4Mp3), silent});
  // The probe's reason of the row it could not read, at once.
  const std::string probeReason = Drive().StatusReason(0);
  EXPECT_EQ(Drive().CellText(0, lcStatus), "Error");
  EXPECT_NE(probeReason, "");
  EXPECT_TRUE(StandsOut(0));
  EXPECT_FALSE(StandsOut(1));
  // The log's line names the file once, though the probe's reason starts with it.
  EXPECT_EQ(probeReason.rfind(unreadable + ": ", 0), 0u) << probeReason;
  EXPECT_NE(LogLines(llError).find("error    " + probeReason), std::string::npos) << LogLines();
  EXPECT_EQ(LogLines(llError).find(unreadable + ": " + unreadable), std::string::npos)
      << LogLines();

  // The user works in another window meanwhile.
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(RunEventsUntil([&] { return other.isActiveWindow(); }, std::chrono::seconds(5)));
  // The unreadable row is the batch's first file; its worker fails it.
  Drive().ButtonConvertClick();
  EXPECT_EQ(Drive().StatusPanelText(0), "File 1 of 3");
  EXPECT_EQ(Drive().StatusPanelText(3).rfind("Batch ", 0), 0u);
  EXPECT_TRUE(Form().windowTitle().endsWith("\u00b7 File 1 of 3 - Vorandel"));
  ASSERT_TRUE(RunEventsUntil([this] { return Drive().StatusPanelText(0) == "File 2 of 3"; }));
  EXPECT_EQ(Drive().CellText(0, lcStatus), "Fail");
  EXPECT_NE(Form().windowTitle().toStdString().find("% \u00b7 File 2 of 3"), std::string::npos);
  RunUntilCompleted();

  EXPECT_EQ(FDialogs.Informations, (TTexts{"All Conversions Completed"}));
  EXPECT_EQ(Statuses(), (TTexts{"Fail", "Done", "Fail-This file has no audio"}));
  EXPECT_EQ(Drive().StatusPanelText(0), "Ready");
  EXPECT_EQ(Drive().StatusPanelText(1).rfind("File Size : ", 0), 0u);
  EXPECT_EQ(Drive().StatusPanelText(3), "Done 1 \u00b7 Fail 2 \u00b7 Abort 0");
  EXPECT_EQ(Form().windowTitle(), "Vorandel");
  EXPECT_TRUE(StandsOut(0));
  EXPECT_FALSE(StandsOut(1));
  EXPECT_TRUE(StandsOut(2));
  EXPECT_NE(Drive().StatusReason(0), "");
  EXPECT_EQ(Drive().StatusReason(2), "This file has no audio");
  // The panels have room for their longest texts.
  EXPECT_TRUE(Fits(0, "File 999 of 999"));
  EXPECT_TRUE(Fits(3, BatchCountsText({999, 999, 999})));
  // A batch of up to 100 hours, a file of up to 10.
  constexpr std::int64_t cHour = 3600 * 1000000LL;
  constexpr std::int64_t cSecond = 1000000;
  EXPECT_TRUE(
      Fits(3, BatchPanelText({999, 999, 100, 100 * cHour - cSecond}, 10 * cHour - cSecond)));
  Drive().SetStatusPanelText(0, "Ready");
  Drive().SetStatusPanelText(3, BatchCountsText(Drive().BatchCounts));
  // Each failed row's reason is in the log with its file name.
  const std::string errors = LogLines(llError);
  EXPECT_NE(errors.find(ReasonLine(unreadable, Drive().StatusReason(0))), std::string::npos)
      << errors;
  EXPECT_EQ(errors.find(unreadable + ": " + unreadable), std::string::npos) << errors;
  EXPECT_NE(errors.find(silent + ": This file has no audio"), std::string::npos) << errors;
  // The window was not the active one: the desktop is told.
  EXPECT_EQ(FNotifications.Shown,
            (TTexts{"Vorandel|All Conversions Completed\nDone 1 \u00b7 Fail 2 \u00b7 Abort 0"}));

  // A new batch starts its count afresh; Add Files takes the warning signs away with the texts.
  Drive().UncheckAllItems1Click();
  Drive().SetRowChecked(1, true);
  FDialogs.Informations.clear();
  Drive().ButtonConvertClick();
  RunUntilCompleted();
  EXPECT_EQ(Drive().StatusPanelText(3), "Done 1 \u00b7 Fail 0 \u00b7 Abort 0");
  FDialogs.FilesToOpen.clear();
  Drive().ButtonAddFileClick();
  EXPECT_FALSE(StandsOut(0));
  EXPECT_EQ(Drive().StatusReason(0), "");
}

TEST_F(TBatchFeedbackTest, AStoppedBatchCountsItsAbortedRowAndNotifiesNoOne) {
  AddFiles({FixturePath(fxAviMpeg4Mp3), FixturePath(fxMp4H264Aac)});
  Drive().ButtonConvertClick();
  FDialogs.ConfirmAnswer = true;
  Drive().ButtonStopSmall->click();
  ASSERT_TRUE(RunEventsUntil([this] { return Drive().CellText(0, lcStatus) == "Abort"; }));
  EXPECT_EQ(Drive().StatusPanelText(0), "Ready");
  EXPECT_EQ(Drive().StatusPanelText(3), "Done 0 \u00b7 Fail 0 \u00b7 Abort 1");
  EXPECT_EQ(Form().windowTitle(), "Vorandel");
  EXPECT_TRUE(FNotifications.Shown.empty());
  // Stop outside a batch changes nothing of it.
  FDialogs.Confirmations.clear();
  Drive().ButtonStopSmall->click();
  EXPECT_TRUE(FDialogs.Confirmations.empty());
  EXPECT_EQ(Drive().StatusPanelText(3), "Done 0 \u00b7 Fail 0 \u00b7 Abort 1");
}

TEST_F(TBatchFeedbackTest, TheActiveWindowGetsNoNotification) {
  AddFiles({FixturePath(fxAviMpeg4Mp3)});
  Form().activateWindow();
  ASSERT_TRUE(RunEventsUntil([this] { return Form().isActiveWindow(); }, std::chrono::seconds(5)));
  Drive().ButtonConvertClick();
  RunUntilCompleted();
  EXPECT_EQ(Statuses(), (TTexts{"Done"})) << Drive().StatusReason(0);
  EXPECT_TRUE(FNotifications.Shown.empty());
}

// Without overwriting, an output whose name is taken goes in place under the next free "-N" name:
// that file is the one checked, not the file of the taken name.
TEST_F(TBatchFeedbackTest, TheCheckReadsTheFileTheOutputWasWrittenTo) {
  const TPathFileName input = (FFolder / "clip.avi").string();
  fs::copy_file(FixturePath(fxAviMpeg4Mp3), input);
  std::ofstream(FOutput / "clip.mp4") << "not a media file";
  Choose(*Drive().ComboOutputFormat, Mp4Format);
  AddFiles({input});
  Drive().ButtonConvertClick();
  RunUntilCompleted();
  EXPECT_EQ(Statuses(), (TTexts{"Done"})) << Drive().StatusReason(0);
  EXPECT_TRUE(fs::exists(FOutput / "clip-1.mp4"));
}

TEST_F(TBatchFeedbackTest, AnOutputWithoutItsAudioOrCutShortFailsTheCheck) {
  // 8 s of media of which the file keeps about a third, though its header tells all 8 s.
  const TPathFileName whole = (FFolder / "whole.mkv").string();
  WriteMedia(whole, {"matroska",
                     TVideoSpec{"mpeg4", 160, 120, {25, 1}, AV_PIX_FMT_YUV420P, {}},
                     TAudioSpec{"libmp3lame", 44100, 2},
                     8.0,
                     {}});
  const TPathFileName cut = (FFolder / "cut short.mkv").string();
  WriteCutShort(whole, cut, 0.35);
  const TPathFileName emptyAudio = (FFolder / "empty audio.avi").string();
  WriteWithEmptyAudio(FixturePath(fxAviMpeg4Mp3), emptyAudio);

  Choose(*Drive().ComboOutputFormat, Mp4Format);
  AddFiles({cut, emptyAudio, FixturePath(fxAviMpeg4Mp3)});
  EXPECT_EQ(Drive().CellText(0, lcDuration), "00:00:08");
  Drive().ButtonConvertClick();
  RunUntilCompleted();

  EXPECT_EQ(Statuses(), (TTexts{"Fail", "Fail", "Done"}));
  // The input ends early: what was read of it is told, not the output blamed.
  EXPECT_EQ(Drive().StatusReason(0).rfind("Output check: the input ends after ", 0), 0u)
      << Drive().StatusReason(0);
  EXPECT_NE(Drive().StatusReason(0).find(" of its 8.0 s"), std::string::npos);
  EXPECT_EQ(Drive().StatusReason(1), "Output check: the audio stream is missing");
  EXPECT_EQ(Drive().StatusReason(2), "");
  EXPECT_TRUE(StandsOut(0));
  EXPECT_TRUE(StandsOut(1));
  EXPECT_EQ(Drive().StatusPanelText(3), "Done 1 \u00b7 Fail 2 \u00b7 Abort 0");

  // The log window shows the reasons with the rows' files, also under the errors-only filter,
  // and copies and saves what it shows.
  Drive().ShowLog1->trigger();
  ASSERT_NE(Drive().LogWindow, nullptr);
  EXPECT_TRUE(Drive().LogWindow->isVisible());
  Drive().LogWindow->ComboFilter->setCurrentIndex(0);  // "Errors"
  EXPECT_EQ(Drive().LogWindow->Filter(), llError);
  const std::string shown = Drive().LogWindow->ShownText();
  EXPECT_NE(shown.find(cut + ": Output check: the input ends after "), std::string::npos) << shown;
  EXPECT_NE(shown.find(emptyAudio + ": Output check: the audio stream is missing"),
            std::string::npos);
  EXPECT_EQ(Drive().LogWindow->Lines->toPlainText().toStdString() + "\n", shown);
  Drive().LogWindow->CopyClick();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), shown);

  const TPathFileName saved = (FFolder / "saved.log").string();
  FDialogs.FileToSave = saved;
  EXPECT_TRUE(Drive().LogWindow->SaveClick());
  std::ifstream in(saved);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
            shown);
  // Never over a file of the list.
  const auto cutSize = fs::file_size(cut);
  FDialogs.FileToSave = cut;
  FDialogs.Informations.clear();
  EXPECT_FALSE(Drive().LogWindow->SaveClick());
  EXPECT_EQ(FDialogs.Informations,
            (TTexts{"The log must not replace a file of the list:\n" + cut}));
  EXPECT_EQ(fs::file_size(cut), cutSize);
  // Newer lines arrive at the bottom, under the filter.
  Drive().AddLogLine(llError, "newest");
  Drive().AddLogLine(llInfo, "hidden");
  EXPECT_TRUE(Drive().LogWindow->Lines->toPlainText().endsWith("error    newest"));
}

// A VBR MP3 without a header that counts its frames: its duration is estimated from the bit rate
// of its first frames, far from what it holds. The whole output is "Done", as long as the input
// really is, and the list keeps the estimate it showed.
TEST_F(TBatchFeedbackTest, AnEstimatedDurationFailsNoWholeOutput) {
  const TPathFileName vbr = FixturePath(fxMp3VbrNoDurationHeader);
  const double seconds = FixtureFacts(fxMp3VbrNoDurationHeader).Seconds;
  Choose(*Drive().ComboOutputFormat, "MP3 - Mpeg Layer3 Audio (*.mp3)");
  AddFiles({vbr});
  // The list shows the estimate, seconds away from the real length.
  ASSERT_GT(std::abs(Drive().RowFacts(0).Duration / 1e6 - seconds), 2.0);
  Drive().ButtonConvertClick();
  RunUntilCompleted();
  EXPECT_EQ(Statuses(), (TTexts{"Done"})) << Drive().StatusReason(0);
  EXPECT_EQ(Drive().StatusReason(0), "");
  TFFDecoder probe;
  ASSERT_TRUE(probe.LoadFile((FOutput / fs::path(vbr).filename()).string()));
  EXPECT_NEAR(probe.FileStreamInfo().Duration / 1e6, seconds, 0.2);
}

// The log opens while the batch converts, at the warnings level; converting audio files (no video
// stream to ask about) writes no error line.
TEST_F(TBatchFeedbackTest, TheLogOpensDuringABatchAndAudioFilesWriteNoErrorLine) {
  Choose(*Drive().ComboOutputFormat, "MP3 - Mpeg Layer3 Audio (*.mp3)");
  AddFiles({FixturePath(fxMp3), FixturePath(fxWav)});
  Drive().ButtonConvertClick();
  ASSERT_TRUE(Drive().ConversionRunning());
  ASSERT_TRUE(Drive().ShowLog1->isEnabled());
  Drive().ShowLog1->trigger();
  ASSERT_NE(Drive().LogWindow, nullptr);
  EXPECT_TRUE(Drive().LogWindow->isVisible());
  EXPECT_EQ(Drive().LogWindow->Filter(), llWarning);
  EXPECT_TRUE(Drive().ConversionRunning());
  RunUntilCompleted();
  EXPECT_EQ(Statuses(), (TTexts{"Done", "Done"}));
  EXPECT_EQ(LogLines(llError), "");
}

TEST(DBusNotifications, WithoutTheServiceNothingIsShownAndNothingWaits) {
  TestApplication();
  // No session bus to be reached: the notification is dropped at once.
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vorandel-test-bus", 1);
  const auto start = std::chrono::steady_clock::now();
  TDBusNotifications().Notify("Vorandel", "All Conversions Completed");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
