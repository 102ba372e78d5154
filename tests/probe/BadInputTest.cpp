// SPDX-License-Identifier: GPL-3.0-or-later
// The probe on files it cannot read or that describe impossible pictures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "FFUtils.h"
#include "Fixtures.h"
#include "ProbeTestSupport.h"

namespace {

class BadInput : public TProbeLibraries {};

TEST_F(BadInput, UnreadableFilesFailWithTheirNameAndTheLibrarysReason) {
  const struct {
    TPathFileName Path;
    int Code;
  } cases[] = {
      {FixturePath(fxEmpty), AVERROR_INVALIDDATA},
      {FixturePath(fxTextAsRm), AVERROR_INVALIDDATA},
      {FixturePath(fxTruncated), AVERROR_INVALIDDATA},
      {FixtureFolder() + "no-such-file.avi", AVERROR(ENOENT)},
  };
  TFFDecoder probe;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    ASSERT_TRUE(probe.LoadFile(FixturePath(fxWav))) << probe.LastErrMsg();
    TLogRecorder log;
    EXPECT_FALSE(probe.LoadFile(c.Path));
    const std::string expected = ffmpeg_error_text(c.Path, c.Code);
    EXPECT_EQ(probe.LastErrMsg(), expected);
    EXPECT_TRUE(log.Has(llError, expected));
    EXPECT_EQ(probe.FileHandle(), nullptr);
    EXPECT_EQ(probe.StreamCount(), -1);
    EXPECT_EQ(probe.FileSize(), -1);
  }
}

TEST_F(BadInput, ImpossibleFrameSizesAreReportedAsFound) {
  for (TFixture f : {fxHugeFrameSize, fxZeroFrameSize}) {
    const TPathFileName path = FixturePath(f);
    SCOPED_TRACE(path);
    TFFDecoder probe;
    ASSERT_TRUE(probe.LoadFile(path)) << probe.LastErrMsg();
    ASSERT_EQ(probe.VideoStreamCount(), 1);
    TVideoStreamInfo video = probe.FirstVideoStreamInfo();
    // The library refuses the claimed size and keeps none.
    EXPECT_EQ(video.Width, 0);
    EXPECT_EQ(video.Height, 0);
    EXPECT_TRUE(std::isnan(video.AspectRatio));
    EXPECT_EQ(video.FrameRate.num, 25);
    std::string report = probe.FileInfoText();
    EXPECT_NE(report.find("Stream #0, 1/25: Video: rawvideo"), std::string::npos) << report;
  }
}

TEST_F(BadInput, AnInterruptedOpenFailsWithTheExitReason) {
  TFFDecoder probe;
  const TPathFileName path = FixturePath(fxAviMpeg4Mp3);
  static const char code = 0;
  InterruptCB().Add(GetCurrentThreadID(), &probe, &code, [](TObject*) { return true; });
  bool loaded = probe.LoadFile(path);
  InterruptCB().Remove(GetCurrentThreadID(), &probe, &code);
  EXPECT_FALSE(loaded);
  EXPECT_EQ(probe.LastErrMsg(), ffmpeg_error_text(path, AVERROR_EXIT));
  EXPECT_TRUE(probe.LoadFile(path)) << probe.LastErrMsg();
}

// A FIFO is read as the stream it is: the probe waits for its writer (a stop ends the wait, as
// the window's add flow needs), reads it through the program's own I/O, and tells that it cannot
// be read again from its start. A file can.
TEST_F(BadInput, AFifoIsAStreamThatCannotBeReadAgain) {
  const std::string fifo = FixtureFolder() + "probe-" + std::to_string(::getpid()) + ".fifo";
  std::remove(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  TFFDecoder probe;
  static const char code = 0;
  InterruptCB().Add(GetCurrentThreadID(), &probe, &code, [](TObject*) { return true; });
  EXPECT_FALSE(probe.LoadFile(fifo)) << "no writer: the stop ends the wait";
  InterruptCB().Remove(GetCurrentThreadID(), &probe, &code);
  EXPECT_EQ(probe.LastErrMsg(), ffmpeg_error_text(fifo, AVERROR_EXIT));
  // The WAV (44 KB) fits the FIFO's buffer: the writer is done before the probe closes its end.
  std::thread writer([&fifo] {
    std::ofstream out(fifo, std::ios::binary);
    std::ifstream in(FixturePath(fxWav), std::ios::binary);
    out << in.rdbuf();
  });
  ASSERT_TRUE(probe.LoadFile(fifo)) << probe.LastErrMsg();
  EXPECT_FALSE(probe.Seekable());
  EXPECT_EQ(probe.FirstAudioStreamInfo().SampleRate, FixtureFacts(fxWav).SampleRate);
  probe.CloseFile();
  writer.join();
  std::remove(fifo.c_str());
  ASSERT_TRUE(probe.LoadFile(FixturePath(fxWav))) << probe.LastErrMsg();
  EXPECT_TRUE(probe.Seekable());
  probe.CloseFile();
  EXPECT_FALSE(probe.Seekable());
}

TEST_F(BadInput, UnicodeNamesAreReadThroughTheProgramsOwnIO) {
  TFFDecoder probe;
  const TPathFileName path = FixturePath(fxWav);
  ASSERT_TRUE(probe.LoadFile("unicode:" + path)) << probe.LastErrMsg();
  EXPECT_EQ(probe.FileName(), "unicode:" + path);
  EXPECT_EQ(probe.FileSize(), FileSizeOf(path));
  EXPECT_EQ(probe.FirstAudioStreamInfo().SampleRate, 22050);
  const TPathFileName missing = "unicode:" + FixtureFolder() + "no-such-file.wav";
  EXPECT_FALSE(probe.LoadFile(missing));
  EXPECT_EQ(probe.LastErrMsg(), ffmpeg_error_text(missing, AVERROR(ENOENT)));
}

// fxZeroFrameSize with headers that claim 2^31 - 1 pictures: a day-long stream of pictures that
// cannot be decoded.
TPathFileName EndlessUndecodableVideo() {
  std::ifstream in(FixturePath(fxZeroFrameSize), std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto claim = [&](const char* AChunk, std::size_t AOffset) {
    const std::size_t at = data.find(AChunk) + 8 + AOffset;
    for (int i = 0; i < 4; ++i) data.at(at + i) = static_cast<char>(i == 3 ? 0x7F : 0xFF);
  };
  claim("avih", 16);  // dwTotalFrames
  claim("strh", 32);  // dwLength
  const TPathFileName path =
      ::testing::TempDir() + "endless-" + std::to_string(::getpid()) + ".avi";
  std::ofstream(path, std::ios::binary) << data;
  return path;
}

TEST_F(BadInput, StepsBackOnPicturesThatCannotBeDecodedGiveUp) {
  const TPathFileName path = EndlessUndecodableVideo();
  TFFDecoder probe;
  ASSERT_TRUE(probe.LoadFile(path)) << probe.LastErrMsg();
  EXPECT_GT(probe.FileStreamInfo().Duration, 80000000000000LL);
  EXPECT_FALSE(probe.DecodePreviousFrame());
  EXPECT_EQ(probe.LastErrMsg(),
            "Could not seek to the previous key-frame. frame size of codec is invalid.");
  std::remove(path.c_str());
}

// A damaged JPEG XL codestream (found by fuzzing) on which the libraries' JPEG XL decoder ends the
// process: the probe reads the file but neither it nor the library decodes it, and it says so.
TEST_F(BadInput, ADamagedJpegXlCodestreamIsNotDecoded) {
  const unsigned char bytes[] = {0xff, 0x0a, 0xff, 0x22, 0x73, 0x0e, 0x72, 0x74, 0x54,
                                 0x69, 0x6d, 0x65, 0xd8, 0xd8, 0xd8, 0xd8, 0xd8, 0x67,
                                 0x62, 0x72, 0xd8, 0xd8, 0xd8, 0xd8, 0xd8, 0xd8, 0xd8,
                                 0xd8, 0xd8, 0xd8, 0xd8, 0xd8, 0xd8, 0xd8, 0x22, 0x0a};
  const TPathFileName path = ::testing::TempDir() + "vorandel-damaged.jxl";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof(bytes));
  TFFDecoder probe;
  ASSERT_TRUE(probe.LoadFile(path)) << probe.LastErrMsg();
  // Not even the library's search for stream facts decodes it, so the stream has no picture size
  // (a decoded picture would give it one): the probe says so instead of decoding.
  EXPECT_FALSE(probe.Decode());
  EXPECT_EQ(probe.LastErrMsg(), "frame size of codec is invalid.");
  std::remove(path.c_str());
}

// A relative name with ":" is the file of that name, as the engine reads it, not a protocol.
TEST_F(BadInput, NamesWithAColonAreFiles) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(FixtureFolder()) / ("colon-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  fs::copy_file(FixturePath(fxAviMpeg4Mp3), folder / "wide:clip.avi",
                fs::copy_options::overwrite_existing);
  const fs::path cwd = fs::current_path();
  fs::current_path(folder);
  TFFDecoder probe, missing;
  const bool loaded = probe.LoadFile("wide:clip.avi");
  const bool missingLoaded = missing.LoadFile("wide:none.avi");
  fs::current_path(cwd);
  fs::remove_all(folder);
  ASSERT_TRUE(loaded) << probe.LastErrMsg();
  EXPECT_EQ(probe.FileName(), "wide:clip.avi");
  EXPECT_EQ(probe.FirstVideoStreamInfo().Width, FixtureFacts(fxAviMpeg4Mp3).Width);
  EXPECT_FALSE(missingLoaded);
  EXPECT_EQ(missing.LastErrMsg(), ffmpeg_error_text("wide:none.avi", AVERROR(ENOENT)));
}

}  // namespace
