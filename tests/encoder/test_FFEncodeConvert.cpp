// SPDX-License-Identifier: GPL-3.0-or-later
// One real conversion through the component: the AVI fixture to MP4, checked by probing the
// output.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "EncoderTestSupport.h"
#include "FFDecode.h"
#include "FFLog.h"

namespace {

using Convert = EncoderTest;

TEST_F(Convert, AviToMp4) {
  TFFEncoder encoder;
  std::vector<TTerminateInfo> notices;
  std::vector<TProgressInfo> progress;
  encoder.SetOnTerminate([&](TObject*, const TTerminateInfo& AInfo) { notices.push_back(AInfo); });
  encoder.SetOnProgress([&](TObject*, PProgressInfo AInfo) { progress.push_back(*AInfo); });
  const TPathFileName output = Out("clip.mp4");
  ASSERT_EQ(encoder.AddTask(FixturePath(fxAviMpeg4Mp3)), 0) << encoder.LastErrMsg();
  TOutputOptions options;
  options.VideoCodec = "mpeg4";
  options.AudioCodec = "aac";
  options.AudioSampleRate = 44100;
  options.AudioChannels = 2;
  ASSERT_TRUE(encoder.SetOutputFile(0, output, &options)) << encoder.LastErrMsg();
  encoder.Start(1);
  ServeUntil([&] { return !notices.empty() && notices.back().TaskIndex == -1; });

  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].TaskIndex, 0);
  EXPECT_TRUE(notices[0].Finished) << notices[0].ExceptionMsg();
  EXPECT_FALSE(notices[0].Exception) << notices[0].ExceptionMsg();
  // The job closed its input, so the task's probe no longer describes it.
  EXPECT_EQ(encoder.Task(0).Decoder(0).FileHandle(), nullptr);
  ASSERT_FALSE(progress.empty());
  EXPECT_GT(progress.back().FrameNumber, 0);
  EXPECT_GT(progress.back().CurrentSize, 0);

  const TFixtureFacts& facts = FixtureFacts(fxAviMpeg4Mp3);
  TFFDecoder probe;
  ASSERT_TRUE(probe.LoadFile(output)) << probe.LastErrMsg();
  EXPECT_NE(probe.FormatName().find("mp4"), std::string::npos) << probe.FormatName();
  const TVideoStreamInfo video = probe.FirstVideoStreamInfo();
  const TAudioStreamInfo audio = probe.FirstAudioStreamInfo();
  EXPECT_EQ(video.CodecName.rfind("mpeg4(", 0), 0u) << video.CodecName;  // "name(long name)"
  EXPECT_EQ(video.Width, facts.Width);
  EXPECT_EQ(video.Height, facts.Height);
  EXPECT_EQ(audio.CodecName.rfind("aac(", 0), 0u) << audio.CodecName;
  EXPECT_EQ(audio.SampleRate, 44100);
  EXPECT_EQ(audio.Channels, 2);
  // Within one frame of the input.
  const double frame = static_cast<double>(facts.FrameRate.den) / facts.FrameRate.num;
  EXPECT_NEAR(probe.FileStreamInfo().Duration / 1e6, facts.Seconds, frame + 0.05);
}

// An encoder that refuses its parameters: the task's reason carries the library's own words,
// also where the log shows nothing (as in a preset run).
TEST_F(Convert, AnEncoderThatCannotOpenGivesTheLibrarysReason) {
  TFFEncoder encoder;
  std::vector<TTerminateInfo> notices;
  encoder.SetOnTerminate([&](TObject*, const TTerminateInfo& AInfo) { notices.push_back(AInfo); });
  GetLogger().SetLogLevel(llQuiet);
  ASSERT_EQ(encoder.AddTask(FixturePath(fxAviMpeg4Mp3)), 0) << encoder.LastErrMsg();
  TOutputOptions options;
  options.VideoCodec = "libx264";
  options.FrameSize = "321x241";
  ASSERT_TRUE(encoder.SetOutputFile(0, Out("odd.mkv"), &options)) << encoder.LastErrMsg();
  encoder.Start(1);
  ServeUntil([&] { return !notices.empty() && notices.back().TaskIndex == -1; });
  GetLogger().SetLogLevel(llInfo);
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_TRUE(notices[0].Exception);
  EXPECT_EQ(notices[0].ExceptionMsg(),
            "Error while opening encoder for output stream #0.0 (Video) - maybe incorrect "
            "parameters such as bit_rate, rate, width or height. Please check error log message "
            "to find out more detail information. libx264: width not divisible by 2 (321x241)");
}

}  // namespace

namespace {

// The picture events of a conversion on a worker: hooks on the job's thread with the task's
// index, previews handed to the main thread, the bit depth of the hook bitmaps.
TEST_F(Convert, PictureEventsReachTheirHandlersOnTheirThreads) {
  TFFEncoder encoder;
  std::vector<TTerminateInfo> notices;
  encoder.SetOnTerminate([&](TObject*, const TTerminateInfo& AInfo) { notices.push_back(AInfo); });
  std::mutex lock;
  std::vector<int> inputFrames, outputFrames, frameHookFrames, previewTasks;
  std::vector<TThreadID> hookThreads, previewThreads;
  TBMPPixelFormat hookFormat = pf24bit;
  encoder.SetOnVideoInputHook([&](TObject* ASender, PHookInfo AInfo) {
    std::lock_guard guard(lock);
    EXPECT_EQ(ASender, &encoder);
    EXPECT_EQ(AInfo->TaskIndex, 0);
    inputFrames.push_back(AInfo->FrameNumber);
    hookThreads.push_back(GetCurrentThreadID());
    hookFormat = AInfo->Bitmap->PixelFormat();
    if (AInfo->FrameNumber == 10) AInfo->StopHook = true;
  });
  encoder.SetOnVideoOutputHook([&](TObject*, PHookInfo AInfo) {
    std::lock_guard guard(lock);
    outputFrames.push_back(AInfo->FrameNumber);
    AInfo->Update = false;
  });
  encoder.SetOnFrameOutputHook([&](TObject*, PFrameHookInfo AInfo) {
    std::lock_guard guard(lock);
    frameHookFrames.push_back(AInfo->FrameNumber);
    EXPECT_EQ(AInfo->PixFmt, AV_PIX_FMT_YUV420P);
    EXPECT_NE(AInfo->Picture.data[0], nullptr);
  });
  encoder.SetOnPreviewBitmap([&](TObject*, const TPreviewInfo& AInfo) {
    previewTasks.push_back(AInfo.TaskIndex);
    previewThreads.push_back(GetCurrentThreadID());
    EXPECT_EQ(AInfo.Bitmap->Width(), 160);
  });
  encoder.SetPreviewBitmap(true);
  ASSERT_EQ(encoder.AddTask(FixturePath(fxAviMpeg4Mp3)), 0) << encoder.LastErrMsg();
  EXPECT_TRUE(encoder.Task(0).PostHooks().Contains(phBitmap));
  encoder.SetPreview(true);  // switches every task in the list
  EXPECT_TRUE(encoder.Task(0).PostHooks().Contains(phPreview));
  encoder.SetPreview(false);
  EXPECT_FALSE(encoder.Task(0).PostHooks().Contains(phPreview));
  ASSERT_TRUE(encoder.SetOutputFile(0, Out("hooks.avi"),
                                    "VideoInputHook=1<CRLF>VideoOutputHook=1<CRLF>"
                                    "FrameOutputHook=1<CRLF>VideoHookBitsPixel=16<CRLF>"
                                    "vcodec=mpeg4<CRLF>an=1"))
      << encoder.LastErrMsg();
  encoder.Start(1);
  ServeUntil([&] { return !notices.empty() && notices.back().TaskIndex == -1; });
  ASSERT_TRUE(notices[0].Finished) << notices[0].ExceptionMsg();

  std::lock_guard guard(lock);
  EXPECT_EQ(inputFrames.size(), 10u);  // stopped by its handler
  EXPECT_EQ(outputFrames.size(), 50u);
  EXPECT_EQ(frameHookFrames.size(), 50u);
  EXPECT_EQ(hookFormat, pf16bit);
  for (TThreadID thread : hookThreads) EXPECT_NE(thread, MainThreadID());
  ASSERT_FALSE(previewTasks.empty());
  for (int task : previewTasks) EXPECT_EQ(task, 0);
  for (TThreadID thread : previewThreads) EXPECT_EQ(thread, MainThreadID());
}

}  // namespace

namespace {

// Writes that fail because the file system refuses more bytes (a file size limit in a child
// process): the task ends with an exception and the write's reason, never as finished. The limit
// is set some bytes short of the output's full size, measured by a first conversion. A small
// output reaches the file only with its trailer; a large one fails while packets are written; a
// "unicode:" output goes through our own I/O, whose short writes must not pass as complete.
TEST_F(Convert, AFailingWriteEndsTheTaskWithAnException) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* Name;
    const char* Options;
    std::uintmax_t Short;  // bytes the limit is short of the full size
    const char* Reason;
  } cases[] = {
      // About 45 kB, within the library's output buffer.
      {"small.avi", "vcodec=mpeg4<CRLF>an=1", 64, "av_write_trailer\\(\\): File too large"},
      // About 290 kB, beyond it.
      {"large.avi", "vcodec=mpeg4<CRLF>qscale=1<CRLF>s=640x480<CRLF>an=1", 200000,
       "av_interleaved_write_frame\\(\\): File too large"},
      // Written packet by packet; the trailer's index is the last write.
      {"unicode.avi", "vcodec=mpeg4<CRLF>an=1<CRLF>t=0.5", 64,
       "av_write_trailer\\(\\): File too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto output = [&](const std::string& AName) {
      return std::string(c.Name).starts_with("unicode") ? "unicode:" + Out(AName) : Out(AName);
    };
    const auto convert = [&](const TPathFileName& AOutput) {
      TFFEncoder encoder;
      encoder.SetOnTerminate([](TObject*, const TTerminateInfo& AInfo) {
        if (AInfo.TaskIndex >= 0)
          std::fprintf(stderr, "exception %d finished %d: %s\n", AInfo.Exception, AInfo.Finished,
                       AInfo.ExceptionMsg().c_str());
      });
      if (encoder.AddTask(FixturePath(fxAviMpeg4Mp3)) != 0 ||
          !encoder.SetOutputFile(0, AOutput, c.Options))
        std::exit(2);
      encoder.Start(0);
    };
    const auto convertWithLimit = [&] {
      convert(output(std::string("full-") + c.Name));
      const std::uintmax_t full = std::filesystem::file_size(Out(std::string("full-") + c.Name));
      const rlimit limit{full - c.Short, full - c.Short};
      setrlimit(RLIMIT_FSIZE, &limit);
      std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of ending the process
      convert(output(c.Name));
      std::exit(0);
    };
    EXPECT_EXIT(convertWithLimit(), ::testing::ExitedWithCode(0),
                std::string("exception 0 finished 1: \n.*exception 1 finished 0: ") + c.Reason);
  }
}

}  // namespace
