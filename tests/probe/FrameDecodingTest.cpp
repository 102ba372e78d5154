// SPDX-License-Identifier: GPL-3.0-or-later
// Picture decoding and seeking of the probe on generated media: every picture to the end, the
// end of the stream, seeks, steps by frames and key frames, still images, deinterlacing, the
// current picture as a bitmap, and a file's preview with its picture in display size.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "Deinterlace.h"
#include "Exceptions.h"
#include "FilePicture.h"
#include "Fixtures.h"
#include "MediaWriter.h"
#include "PictureFiles.h"
#include "ProbeTestSupport.h"

namespace {

class FrameDecoding : public TProbeLibraries {};

constexpr const char* EOFReached = "stream eof reached.";

int EntriesOf(const TLogRecorder& ALog, TLogLevel ALevel, const std::string& AText) {
  return static_cast<int>(std::count_if(
      ALog.Entries().begin(), ALog.Entries().end(),
      [&](const TLogRecorder::TEntry& e) { return e.Level == ALevel && e.Text == AText; }));
}

// The bytes of the current picture's planes, row by row without padding.
std::vector<std::uint8_t> PictureBytes(const TFrameInfo& AInfo) {
  std::vector<std::uint8_t> bytes(
      FF.av_image_get_buffer_size(AInfo.PixFmt, AInfo.Width, AInfo.Height, 1));
  TPicture to;
  FF.av_image_fill_arrays(to.data, to.linesize, bytes.data(), AInfo.PixFmt, AInfo.Width,
                          AInfo.Height, 1);
  const AVPixFmtDescriptor* format = FF.av_pix_fmt_desc_get(AInfo.PixFmt);
  for (int p = 0; p < 4 && to.data[p]; ++p) {
    const int rows = p == 1 || p == 2 ? -((-AInfo.Height) >> format->log2_chroma_h) : AInfo.Height;
    for (int y = 0; y < rows; ++y)
      std::memcpy(to.data[p] + y * to.linesize[p],
                  AInfo.Picture.data[p] + y * AInfo.Picture.linesize[p], to.linesize[p]);
  }
  return bytes;
}

// The presentation times of the stream's packets in microseconds from the stream's start, in
// display order, read with the bare demuxer: the times the pictures must have.
std::vector<std::int64_t> PacketTimes(const TPathFileName& APath, int AStream) {
  AVFormatContext* raw = nullptr;
  std::vector<std::int64_t> times;
  if (FF.avformat_open_input(&raw, APath.c_str(), nullptr, nullptr) < 0) return times;
  TInputFormatPtr ic(raw);
  FF.avformat_find_stream_info(ic.get(), nullptr);
  const AVStream* st = ic->streams[AStream];
  TPacketPtr packet(FF.av_packet_alloc());
  while (FF.av_read_frame(ic.get(), packet.get()) >= 0) {
    if (packet->stream_index == AStream) {
      std::int64_t t = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
      if (st->start_time != AV_NOPTS_VALUE) t -= st->start_time;
      times.push_back(FF.av_rescale_q(t, st->time_base, AVRational{1, 1000000}));
    }
    FF.av_packet_unref(packet.get());
  }
  std::sort(times.begin(), times.end());
  return times;
}

TEST_F(FrameDecoding, EveryPictureInOrderThenTheEndOnceAndASeekToZeroStartsAgain) {
  const struct {
    TFixture Fixture;
    int Pictures;
  } cases[] = {
      {fxAviMpeg4Mp3, 50},
      {fxMp4H264Aac, 60},
      // The decoder holds pictures back for reordering: at the end all of them come out.
      {fxMp4H264BFrames, 50},
      {fxRealMediaRv10Ac3, 50},
      // Decoding stamps a picture ahead of the presentation ones.
      {fxMpegTs, 25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(FixtureFacts(c.Fixture).FileName);
    TFFDecoder probe;
    ASSERT_TRUE(probe.LoadFile(FixturePath(c.Fixture))) << probe.LastErrMsg();
    TLogRecorder log;
    std::vector<std::int64_t> times;
    std::vector<std::uint8_t> first;
    bool bPictures = false;
    while (probe.Decode()) {
      const TFrameInfo& info = probe.FrameInfo();
      ASSERT_TRUE(info.Ready);
      EXPECT_EQ(info.Width, FixtureFacts(c.Fixture).Width);
      EXPECT_EQ(info.Height, FixtureFacts(c.Fixture).Height);
      EXPECT_EQ(info.StreamIndex, probe.FirstVideoStreamIndex());
      if (times.empty()) first = PictureBytes(info);
      bPictures = bPictures || info.PictureType == AV_PICTURE_TYPE_B;
      times.push_back(info.PTS);
    }
    EXPECT_EQ(probe.LastErrMsg(), EOFReached);
    EXPECT_EQ(EntriesOf(log, llInfo, EOFReached), 1);
    EXPECT_TRUE(probe.Eof());
    EXPECT_EQ(static_cast<int>(times.size()), c.Pictures);
    EXPECT_EQ(times, PacketTimes(FixturePath(c.Fixture), probe.FirstVideoStreamIndex()));
    if (c.Fixture == fxMp4H264BFrames) {
      EXPECT_TRUE(bPictures);
    }

    // At the end every further call fails at once with the same message.
    EXPECT_FALSE(probe.Decode());
    EXPECT_EQ(probe.LastErrMsg(), EOFReached);
    EXPECT_EQ(EntriesOf(log, llInfo, EOFReached), 2);

    ASSERT_TRUE(probe.Seek(0)) << probe.LastErrMsg();
    EXPECT_FALSE(probe.Eof());
    ASSERT_TRUE(probe.Decode()) << probe.LastErrMsg();
    EXPECT_EQ(probe.FrameInfo().PTS, 0);
    EXPECT_TRUE(probe.FrameInfo().IsKeyFrame);
    EXPECT_EQ(PictureBytes(probe.FrameInfo()), first);
  }
}

TEST_F(FrameDecoding, StepsByFramesAndKeyFramesAndSeeksByTime) {
  // 25 fps with a key frame every 12 pictures.
  const struct {
    TFixture Fixture;
    std::int64_t Picture9, Picture10;  // times of the 9th and 10th picture
    std::int64_t NextKeyFrame;         // the key frame after the first picture
    std::int64_t KeyFrameBefore1s, KeyFrameAfter1s;
  } cases[] = {
      {fxAviMpeg4Mp3, 320000, 360000, 480000, 960000, 1440000},
      {fxMp4H264BFrames, 320000, 360000, 480000, 960000, 1440000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(FixtureFacts(c.Fixture).FileName);
    TFFDecoder probe;
    ASSERT_TRUE(probe.LoadFile(FixturePath(c.Fixture))) << probe.LastErrMsg();
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(probe.Decode()) << probe.LastErrMsg();
    EXPECT_EQ(probe.FrameInfo().PTS, c.Picture10);
    ASSERT_TRUE(probe.DecodePreviousFrame()) << probe.LastErrMsg();
    EXPECT_EQ(probe.FrameInfo().PTS, c.Picture9);
    ASSERT_TRUE(probe.DecodePreviousKeyFrame()) << probe.LastErrMsg();
    EXPECT_EQ(probe.FrameInfo().PTS, 0);
    EXPECT_TRUE(probe.FrameInfo().IsKeyFrame);

    ASSERT_TRUE(probe.DecodeNextKeyFrame()) << probe.LastErrMsg();
    EXPECT_EQ(probe.FrameInfo().PTS, c.NextKeyFrame);
    EXPECT_TRUE(probe.FrameInfo().IsKeyFrame);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(probe.Decode()) << probe.LastErrMsg();
    ASSERT_TRUE(probe.DecodePreviousKeyFrame()) << probe.LastErrMsg();
    EXPECT_EQ(probe.FrameInfo().PTS, c.NextKeyFrame);

    ASSERT_TRUE(probe.Seek(1000000, {sfBackward})) << probe.LastErrMsg();
    ASSERT_TRUE(probe.Decode()) << probe.LastErrMsg();
    EXPECT_EQ(probe.FrameInfo().PTS, c.KeyFrameBefore1s);
    ASSERT_TRUE(probe.Seek(1000000)) << probe.LastErrMsg();
    ASSERT_TRUE(probe.Decode()) << probe.LastErrMsg();
    EXPECT_EQ(probe.FrameInfo().PTS, c.KeyFrameAfter1s);
  }
}

// The number the current picture shows (fixtures with NumberedPictures).
int NumberOf(const TFrameInfo& AInfo) {
  return PictureNumber(AInfo.Picture.data[0], AInfo.Picture.linesize[0], AInfo.Width, AInfo.Height);
}

// For each time: a backward seek lands on a key frame at or before it (the picture it gives
// first), and decoding on from there reaches the picture of that time, whose number is the
// picture's place in the stream; a time beyond the last picture finds none. Times in
// microseconds; the fixtures have 100 pictures at 25 fps with a key frame every 12 at most.
void ExpectSeeksFindThePictures(TFixture AFixture) {
  SCOPED_TRACE(FixtureFacts(AFixture).FileName);
  TFFDecoder probe;
  ASSERT_TRUE(probe.LoadFile(FixturePath(AFixture))) << probe.LastErrMsg();
  const std::int64_t frame = 40000;
  // The first, the second, pictures after a key frame (numbers 25, 58, 80), the last.
  for (const std::int64_t at : {0LL, 40000LL, 1000000LL, 2300000LL, 3200000LL, 3960000LL}) {
    SCOPED_TRACE(at);
    ASSERT_TRUE(probe.Seek(at, {sfBackward})) << probe.LastErrMsg();
    ASSERT_TRUE(probe.Decode()) << probe.LastErrMsg();
    const TFrameInfo& info = probe.FrameInfo();
    EXPECT_TRUE(info.IsKeyFrame);
    EXPECT_LE(info.PTS, at);
    EXPECT_EQ(NumberOf(info), info.PTS / frame);
    while (info.PTS < at) ASSERT_TRUE(probe.Decode()) << probe.LastErrMsg();
    EXPECT_EQ(NumberOf(info), (at + frame - 1) / frame);
    EXPECT_EQ(info.PTS, (at + frame - 1) / frame * frame);
  }
  ASSERT_TRUE(probe.Seek(5000000, {sfBackward})) << probe.LastErrMsg();
  while (probe.Decode()) EXPECT_LT(probe.FrameInfo().PTS, 5000000);
  EXPECT_EQ(probe.LastErrMsg(), EOFReached);
}

TEST_F(FrameDecoding, SeeksFindThePictureOfTheirTimeInEveryContainer) {
  for (TFixture f : {fxNumberedMp4, fxNumberedMkv, fxNumberedWebm, fxNumberedAvi, fxNumberedMpegPs,
                     fxNumberedTsMpeg2, fxNumberedTsH264})
    ExpectSeeksFindThePictures(f);
}

// Transport streams of another tool: its MPEG-2 starts with a packet a seek to the start passes.
TEST_F(FrameDecoding, SeeksFindThePictureOfTheirTimeInTransportStreamsOfGStreamer) {
  for (TFixture f : {fxNumberedTsMpeg2Gst, fxNumberedTsH264Gst})
    if (!CanMake(f)) GTEST_SKIP() << FixtureFacts(f).FileName << ": GStreamer is not installed";
  for (TFixture f : {fxNumberedTsMpeg2Gst, fxNumberedTsH264Gst}) ExpectSeeksFindThePictures(f);
}

TEST_F(FrameDecoding, AByteSeekToTheStartGivesTheFirstPictureAgain) {
  TFFDecoder probe;
  ASSERT_TRUE(probe.LoadFile(FixturePath(fxMpegTs))) << probe.LastErrMsg();
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(probe.Decode()) << probe.LastErrMsg();
  EXPECT_GT(probe.Position(), 0);
  ASSERT_TRUE(probe.Seek(0, {sfByte})) << probe.LastErrMsg();
  ASSERT_TRUE(probe.Decode()) << probe.LastErrMsg();
  EXPECT_EQ(probe.FrameInfo().PTS, 0);
}

TEST_F(FrameDecoding, AStillImageIsDecodedOnceAndCannotBeSought) {
  TFFDecoder probe;
  ASSERT_TRUE(probe.LoadFile(FixturePath(fxJpeg), "image2")) << probe.LastErrMsg();
  ASSERT_TRUE(probe.Decode()) << probe.LastErrMsg();
  EXPECT_EQ(probe.FrameInfo().Width, 160);
  EXPECT_EQ(probe.FrameInfo().Height, 120);
  const std::int64_t position = probe.Position();
  const std::uint8_t* pixels = probe.FrameInfo().Picture.data[0];
  // Again true, and nothing more was read.
  EXPECT_TRUE(probe.Decode());
  EXPECT_TRUE(probe.FrameInfo().Ready);
  EXPECT_EQ(probe.Position(), position);
  EXPECT_EQ(probe.FrameInfo().Picture.data[0], pixels);

  TLogRecorder log;
  const std::string refused = "\"image2\" format cannot to be seeked.";
  EXPECT_FALSE(probe.Seek(0));
  EXPECT_EQ(probe.LastErrMsg(), refused);
  EXPECT_TRUE(log.Has(llInfo, refused));
  EXPECT_FALSE(probe.DecodePreviousKeyFrame());
  EXPECT_EQ(probe.LastErrMsg(), "Could not seek to the previous key-frame. " + refused);
}

TEST_F(FrameDecoding, AnAttachedContextCannotBeDecodedOrSought) {
  const std::string readOnly = "file cannot be seeked, handle is readonly.";
  AVFormatContext* raw = nullptr;
  ASSERT_GE(FF.avformat_open_input(&raw, FixturePath(fxAviMpeg4Mp3).c_str(), nullptr, nullptr), 0);
  TInputFormatPtr foreign(raw);
  ASSERT_GE(FF.avformat_find_stream_info(raw, nullptr), 0);
  TFFDecoder probe;
  probe.SetFileHandle(raw);
  TLogRecorder log;
  const std::function<void()> calls[] = {
      [&] { probe.Decode(); },
      [&] { probe.DecodeAudio(); },
      [&] { probe.Seek(0); },
      [&] { probe.ReadAudio(nullptr, 100); },
  };
  for (const auto& call : calls) {
    try {
      call();
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), readOnly);
    }
    EXPECT_EQ(probe.LastErrMsg(), readOnly);
  }
  EXPECT_TRUE(log.Has(llWarning, readOnly));
  probe.CloseFile();
  EXPECT_EQ(foreign->nb_streams, 2u) << "the attached context stays open";
}

TEST_F(FrameDecoding, CallsThatCannotWorkGiveTheirMessage) {
  const struct {
    TFixture Fixture;  // fxEmpty: no file loaded
    std::function<bool(TFFDecoder&)> Call;
    TLogLevel Level;
    std::string Message;
  } cases[] = {
      {fxEmpty, [](TFFDecoder& p) { return p.Decode(); }, llWarning, "file not loaded."},
      {fxEmpty, [](TFFDecoder& p) { return p.Position() >= 0; }, llWarning, "file not loaded."},
      {fxWav, [](TFFDecoder& p) { return p.Decode(); }, llError, "no video stream."},
      {fxWav, [](TFFDecoder& p) { return p.Decode(3); }, llError, "stream index #3 is invalid."},
      {fxAviMpeg4Mp3, [](TFFDecoder& p) { return p.Decode(1); }, llError,
       "stream #1 is not video stream."},
      {fxAviMpeg4Mp3, [](TFFDecoder& p) { return p.DecodeAudio(0); }, llError,
       "stream #0 is not audio stream."},
      {fxMp4H264Aac, [](TFFDecoder& p) { return p.DecodeAudio(-1) && p.Decode(); }, llWarning, ""},
      {fxZeroFrameSize, [](TFFDecoder& p) { return p.Decode(); }, llError,
       "frame size of codec is invalid."},
      {fxAviMpeg4Mp3, [](TFFDecoder& p) { return p.GetBitmapPtr() != nullptr; }, llError,
       "picture not ready, please decode first"},
      {fxAviMpeg4Mp3,
       [](TFFDecoder& p) {
         TBitmap bitmap;
         return p.CopyToBitmap(bitmap);
       },
       llError, "picture not ready, please decode first"},
      // The MP4 demuxer does not seek by bytes.
      {fxMp4H264Aac, [](TFFDecoder& p) { return p.Seek(1000, {sfByte}); }, llError,
       "could not seek to position 1000 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    TFFDecoder probe;
    if (c.Fixture != fxEmpty) {
      ASSERT_TRUE(probe.LoadFile(FixturePath(c.Fixture)));
    }
    TLogRecorder log;
    if (c.Message.empty()) {
      // Audio and pictures of one file one after the other.
      EXPECT_TRUE(c.Call(probe)) << probe.LastErrMsg();
      continue;
    }
    EXPECT_FALSE(c.Call(probe));
    EXPECT_EQ(probe.LastErrMsg(), c.Message);
    EXPECT_TRUE(log.Has(c.Level, c.Message));
  }
}

// The colour of the bitmap's pixel at (AX, AY) counted from the top, 24 or 32 bits.
TRGBColour PixelOf(const std::uint8_t* ARow, int AX, int ABytesPerPixel) {
  const std::uint8_t* p = ARow + AX * ABytesPerPixel;
  return {p[2], p[1], p[0]};
}

void ExpectColour(TRGBColour AActual, TRGBColour AExpected) {
  EXPECT_NEAR(AActual.R, AExpected.R, 12);
  EXPECT_NEAR(AActual.G, AExpected.G, 12);
  EXPECT_NEAR(AActual.B, AExpected.B, 12);
}

TEST_F(FrameDecoding, TheCurrentPictureAsABitmap) {
  TFFDecoder probe;
  ASSERT_TRUE(probe.LoadFile(FixturePath(fxColourSeconds))) << probe.LastErrMsg();
  ASSERT_TRUE(probe.Decode()) << probe.LastErrMsg();
  TBitmap bitmap;
  ASSERT_TRUE(probe.CopyToBitmap(bitmap)) << probe.LastErrMsg();
  EXPECT_EQ(bitmap.Width(), 160);
  EXPECT_EQ(bitmap.Height(), 120);
  EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
  ExpectColour(PixelOf(bitmap.ScanLine(0), 0, 3), ColourOfSecond(0));
  ExpectColour(PixelOf(bitmap.ScanLine(119), 159, 3), ColourOfSecond(0));

  ASSERT_TRUE(probe.Seek(2000000, {sfBackward})) << probe.LastErrMsg();
  while (probe.Decode() && probe.FrameInfo().PTS < 2000000) {
  }
  const TDIB* dib = probe.GetBitmapPtr();
  ASSERT_NE(dib, nullptr) << probe.LastErrMsg();
  EXPECT_EQ(dib->bmWidth, 160);
  EXPECT_EQ(dib->bmHeight, 120);
  EXPECT_EQ(dib->bmBitsPixel, 24);
  const auto* rows = static_cast<const std::uint8_t*>(dib->bmBits);
  ExpectColour(PixelOf(rows + 60 * dib->bmWidthBytes, 80, 3), ColourOfSecond(2));

  probe.SetBitmapBitsPixel(32);
  ASSERT_TRUE(probe.CopyToBitmap(bitmap)) << probe.LastErrMsg();
  EXPECT_EQ(bitmap.PixelFormat(), pf32bit);
  ExpectColour(PixelOf(bitmap.ScanLine(60), 80, 4), ColourOfSecond(2));
}

TEST_F(FrameDecoding, DeinterlacingFiltersTheOddLinesOfPlanarPictures) {
  TFFDecoder plain, deinterlacing;
  deinterlacing.SetDeinterlace(true);
  for (TFFDecoder* p : {&plain, &deinterlacing}) {
    ASSERT_TRUE(p->LoadFile(FixturePath(fxMp4H264Aac))) << p->LastErrMsg();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(p->Decode()) << p->LastErrMsg();
  }
  EXPECT_TRUE(deinterlacing.Deinterlace());
  const TFrameInfo& in = plain.FrameInfo();
  std::vector<std::uint8_t> expected(
      FF.av_image_get_buffer_size(in.PixFmt, in.Width, in.Height, 1));
  TPicture out;
  FF.av_image_fill_arrays(out.data, out.linesize, expected.data(), in.PixFmt, in.Width, in.Height,
                          1);
  ASSERT_TRUE(DeinterlacePicture(in.Picture.data, in.Picture.linesize, out.data, out.linesize,
                                 in.PixFmt, in.Width, in.Height));
  EXPECT_EQ(PictureBytes(deinterlacing.FrameInfo()), expected);
  EXPECT_NE(PictureBytes(deinterlacing.FrameInfo()), PictureBytes(in));
}

TEST_F(FrameDecoding, APictureTheDeinterlacerCannotTakeIsKeptAsDecoded) {
  // An RGB picture: a PNG file of a bitmap.
  TBitmap bitmap;
  bitmap.SetSize(16, 8);
  std::vector<std::uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(PNGFileBytes(bitmap, bytes, error)) << error;
  const TPathFileName path = ::testing::TempDir() + "rgb-" + std::to_string(::getpid()) + ".png";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  TFFDecoder probe;
  probe.SetDeinterlace(true);
  ASSERT_TRUE(probe.LoadFile(path)) << probe.LastErrMsg();
  TLogRecorder log;
  ASSERT_TRUE(probe.Decode()) << probe.LastErrMsg();
  EXPECT_EQ(probe.FrameInfo().PixFmt, AV_PIX_FMT_RGB24);
  EXPECT_TRUE(log.Has(llError, "deinterlacing failed."));
  EXPECT_FALSE(probe.Deinterlace());
  std::remove(path.c_str());
}

// The size a picture is shown in: the sample aspect honoured, fitted into the box with the aspect
// kept, never enlarged, never below a pixel; no picture without a coded size.
TEST(FilePicture, TheDisplaySizeFittedIntoTheBox) {
  const struct {
    const char* Name;
    int Width, Height;
    double Aspect;
    int Box;
    TPictureSize Size;
  } cases[] = {
      {"anamorphic PAL widescreen", 720, 576, 16.0 / 9, 320, {320, 180}},
      {"anamorphic, its display size without a box", 720, 576, 16.0 / 9, 0, {1024, 576}},
      {"square pixels", 640, 480, 4.0 / 3, 320, {320, 240}},
      {"portrait", 1080, 1920, 9.0 / 16, 320, {180, 320}},
      {"tall pixels make a narrower picture", 400, 300, 2.0 / 3, 320, {200, 300}},
      {"tiny: never enlarged", 16, 12, 4.0 / 3, 320, {16, 12}},
      {"tiny anamorphic: widened only", 10, 10, 2.0, 320, {20, 10}},
      {"unknown aspect: the coded size", 640, 360, -1, 320, {320, 180}},
      {"an aspect that is no number", 640, 360, std::nan(""), 320, {320, 180}},
      {"a sliver keeps a pixel", 4000, 2, 2000.0, 320, {320, 1}},
      {"audio only: no picture", -1, -1, -1, 320, {0, 0}},
      {"no height: no picture", 320, 0, 4.0 / 3, 320, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TPictureSize size = FittedDisplaySize(c.Width, c.Height, c.Aspect, c.Box);
    EXPECT_EQ(size.Width, c.Size.Width);
    EXPECT_EQ(size.Height, c.Size.Height);
  }
}

// A file's preview, as the list's tooltip shows it: a video's picture at a tenth of its length in
// display size fitted into the box, and its streams; an audio file's tags; an unreadable file's
// message.
TEST_F(FrameDecoding, APreviewOfEachKindOfFile) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("vorandel-preview-" + std::to_string(::getpid()) + ".avi"))
                               .string();
  // 30 s of a colour per second, pixels twice as wide as high: 400x150 as shown.
  TVideoSpec video{"mpeg4", 200, 150, {5, 1}, AV_PIX_FMT_YUV420P, {}};
  video.ColourPerSecond = true;
  video.SampleAspect = AVRational{2, 1};
  WriteMedia(path, {"avi", video, std::nullopt, 30, {}});
  const auto always = [] { return true; };

  TFilePreview preview;
  std::vector<std::vector<std::string>> linesFirst;
  const auto linesKnown = [&](const TFilePreview& ALines) {
    EXPECT_FALSE(ALines.HasPicture);
    linesFirst.push_back(ALines.Lines);
  };
  MakeFilePreview(path, 320, always, preview, linesKnown);
  ASSERT_EQ(linesFirst.size(), 1u) << "the lines are told before the picture is made";
  EXPECT_EQ(linesFirst[0], preview.Lines);
  EXPECT_TRUE(preview.Opened);
  ASSERT_TRUE(preview.HasPicture) << preview.Error;
  EXPECT_EQ(preview.Picture.Width(), 320);
  EXPECT_EQ(preview.Picture.Height(), 120);
  // At 3 s, a tenth of 30 s: that second's colour, not the first picture's.
  ExpectColour(PixelOf(preview.Picture.ScanLine(60), 160, 3), ColourOfSecond(3));
  ASSERT_GE(preview.Lines.size(), 2u);
  EXPECT_EQ(preview.Lines[0], "Duration: 00:00:30.000");
  EXPECT_NE(preview.Lines[1].find("Video: mpeg4"), std::string::npos) << preview.Lines[1];

  MakeFilePreview(FixturePath(fxMp3), 320, always, preview, linesKnown);
  EXPECT_EQ(linesFirst.size(), 1u) << "an audio file's preview is whole with its lines";
  EXPECT_TRUE(preview.Opened);
  EXPECT_FALSE(preview.HasPicture);
  const auto has = [&preview](const std::string& APart) {
    return std::any_of(preview.Lines.begin(), preview.Lines.end(), [&](const std::string& ALine) {
      return ALine.find(APart) != std::string::npos;
    });
  };
  EXPECT_TRUE(has("Audio: mp3"));
  EXPECT_TRUE(has("Tone"));
  EXPECT_TRUE(has("Vorandel tests"));

  MakeFilePreview(FixturePath(fxTextAsRm), 320, always, preview);
  EXPECT_FALSE(preview.Opened);
  EXPECT_FALSE(preview.HasPicture);
  EXPECT_FALSE(preview.Error.empty());
  std::remove(path.c_str());

  // A pipe is not opened: that would wait for a writer and take the conversion's bytes. Should it
  // wait, a writer comes and goes seconds later, so that the test fails instead of hanging.
  const std::string fifo = path + ".fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::atomic<bool> returned{false};
  std::thread writer([&] {
    for (int i = 0; i < 50 && !returned; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (returned) return;
    const int file = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (file >= 0) ::close(file);
  });
  MakeFilePreview(fifo, 320, always, preview);
  returned = true;
  writer.join();
  std::remove(fifo.c_str());
  EXPECT_FALSE(preview.Opened);
  EXPECT_EQ(preview.Error, cNotARegularFile);
}

}  // namespace
