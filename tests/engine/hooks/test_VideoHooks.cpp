// SPDX-License-Identifier: GPL-3.0-or-later
// The picture hooks of a conversion: video hooks that see and change bitmaps, frame hooks that
// change the raw pictures, the preview bitmap event and the preview window. Changes are checked
// by decoding the output again and measuring its pictures.
#include <cstring>
#include <numeric>
#include <vector>

#include "EngineMediaSupport.h"
#include "PreviewWindow.h"
#include "options/FFmpegOptionText.h"

namespace {

// A preview window that records what it shows and closes after a number of paints.
class TFakePreviewWindows : public TPreviewWindows {
 public:
  struct TWindow : TPreviewWindow {
    TFakePreviewWindows& Owner;
    explicit TWindow(TFakePreviewWindows& AOwner) : Owner(AOwner) {}
    ~TWindow() override { ++Owner.Destroyed; }
    void Paint(const TBitmap& ABitmap, const std::string& ACaption) override {
      Owner.Captions.push_back(ACaption);
      Owner.PaintedWidth = ABitmap.Width();
    }
    bool Closed() const override {
      return Owner.CloseAfter >= 0 && static_cast<int>(Owner.Captions.size()) >= Owner.CloseAfter;
    }
  };
  std::unique_ptr<TPreviewWindow> CreatePreviewWindow(int AWidth, int AHeight) override {
    ++Created;
    ClientWidth = AWidth;
    ClientHeight = AHeight;
    return std::make_unique<TWindow>(*this);
  }
  int CloseAfter = -1;  // paints after which the user closes the window; -1 never
  int Created = 0, Destroyed = 0;
  int ClientWidth = 0, ClientHeight = 0, PaintedWidth = 0;
  std::vector<std::string> Captions;
};

class VideoHooks : public MediaTest {
 protected:
  void TearDown() override {
    SetPreviewWindows(nullptr);
    MediaTest::TearDown();
  }

  // A job from the AVI fixture (160x120, 25 fps, 2 s) to an output with that option text;
  // AConnect assigns the hooks before it runs on this thread.
  void Convert(const std::string& AOptions, const std::string& AOutput,
               const std::function<void(TCustomFFmpeg&)>& AConnect) {
    Job = std::make_unique<TCustomFFmpeg>(2);
    AddInputs({fxAviMpeg4Mp3});
    ApplyOptionLines(AOptions, true, [this](const std::string& n, const std::string& v) {
      Job->SetExtOption(n, v);
    });
    ASSERT_GE(Job->add_output_file(AOutput, false), 0) << Job->LastErrMsg();
    AConnect(*Job);
    Job->StartConvert(false);
    ASSERT_FALSE(Job->FatalException()) << Job->FatalMessage();
    ASSERT_TRUE(Job->Finished());
  }

  // The mean luma of every picture of a file, read through an input frame hook.
  std::vector<double> MeanLuma(const std::string& AFile) {
    std::vector<double> means;
    TCustomFFmpeg reader(1);
    EXPECT_TRUE(reader.add_input_file(AFile)) << reader.LastErrMsg();
    reader.SetExtOption("an", "1");
    reader.SetExtOption("f", "null");
    EXPECT_GE(reader.add_output_file(Out("null"), false), 0) << reader.LastErrMsg();
    reader.SetOnInputFrameHook([&](TObject*, TPicture* APicture, AVPixelFormat, int, int AWidth,
                                   int AHeight, std::int64_t) {
      double sum = 0;
      for (int y = 0; y < AHeight; ++y)
        for (int x = 0; x < AWidth; ++x) sum += APicture->data[0][y * APicture->linesize[0] + x];
      means.push_back(sum / (AWidth * AHeight));
    });
    reader.StartConvert(false);
    EXPECT_FALSE(reader.FatalException()) << reader.FatalMessage();
    return means;
  }
};

TEST_F(VideoHooks, VideoHooksSeeEveryPictureAndWriteTheirBitmapsBack) {
  std::vector<int> inputFrames;
  std::vector<std::int64_t> inputPts;
  int inputWidth = 0, outputWidth = 0, outputHeight = 0;
  const std::string out = Out("white.avi");
  Convert("s=320x240\nvcodec=mpeg4\nan=1", out, [&](TCustomFFmpeg& AJob) {
    AJob.SetOnInputVideoHook([&](TObject* ASender, TBitmap* ABitmap, int AFrame, std::int64_t APts,
                                 bool& AUpdate, bool&) {
      EXPECT_EQ(ASender, &AJob);
      inputFrames.push_back(AFrame);
      inputPts.push_back(APts);
      inputWidth = ABitmap->Width();
      AUpdate = false;  // looked at, not changed
    });
    AJob.SetOnOutputVideoHook(
        [&](TObject*, TBitmap* ABitmap, int, std::int64_t, bool& AUpdate, bool&) {
          outputWidth = ABitmap->Width();
          outputHeight = ABitmap->Height();
          for (int y = 0; y < ABitmap->Height(); ++y)
            std::memset(ABitmap->ScanLine(y), 255, ABitmap->RowSize());
          AUpdate = true;
        });
  });
  ASSERT_EQ(inputFrames.size(), 50u);
  for (std::size_t i = 0; i < inputFrames.size(); ++i) EXPECT_EQ(inputFrames[i], int(i) + 1);
  EXPECT_TRUE(std::is_sorted(inputPts.begin(), inputPts.end()));
  EXPECT_EQ(inputWidth, 160);   // the decoded picture
  EXPECT_EQ(outputWidth, 320);  // the picture as encoded
  EXPECT_EQ(outputHeight, 240);
  const std::vector<double> luma = MeanLuma(out);
  ASSERT_EQ(luma.size(), 50u);
  for (double m : luma) EXPECT_GT(m, 230);  // white written back into every picture
}

TEST_F(VideoHooks, AHookThatStopsOrFailsIsSwitchedOffAndTheConversionGoesOn) {
  int stopping = 0, failing = 0;
  const std::string out = Out("kept.avi");
  Convert("vcodec=mpeg4\nan=1", out, [&](TCustomFFmpeg& AJob) {
    AJob.SetOnInputVideoHook([&](TObject*, TBitmap*, int, std::int64_t, bool&, bool& AStopHook) {
      ++stopping;
      AStopHook = true;
    });
    AJob.SetOnOutputVideoHook([&](TObject*, TBitmap* ABitmap, int, std::int64_t, bool&, bool&) {
      ++failing;
      std::memset(ABitmap->ScanLine(0), 255, ABitmap->RowSize());
      throw Exception("boom");
    });
  });
  EXPECT_EQ(stopping, 1);
  EXPECT_EQ(failing, 50);  // a failing handler is logged, not switched off
  EXPECT_TRUE(WasLogged(llError, "Error occurs VideoHook event: boom"));
  // The failed handler's drawing is not written back: the pictures keep their own brightness.
  const std::vector<double> luma = MeanLuma(out);
  ASSERT_FALSE(luma.empty());
  EXPECT_LT(luma[0], 200);
}

TEST_F(VideoHooks, FrameHooksChangeTheRawPictures) {
  std::vector<int> inputFrames, outputFrames;
  AVPixelFormat outputFormat = AV_PIX_FMT_NONE;
  const std::string out = Out("dark.avi");
  Convert("vcodec=mpeg4\nan=1", out, [&](TCustomFFmpeg& AJob) {
    AJob.SetOnInputFrameHook([&](TObject*, TPicture*, AVPixelFormat, int AFrame, int, int,
                                 std::int64_t) { inputFrames.push_back(AFrame); });
    AJob.SetOnOutputFrameHook([&](TObject*, TPicture* APicture, AVPixelFormat AFormat, int AFrame,
                                  int AWidth, int AHeight, std::int64_t) {
      outputFrames.push_back(AFrame);
      outputFormat = AFormat;
      for (int y = 0; y < AHeight; ++y)
        std::memset(APicture->data[0] + y * APicture->linesize[0], 16, AWidth);
    });
  });
  EXPECT_EQ(inputFrames.size(), 50u);
  ASSERT_EQ(outputFrames.size(), 50u);
  EXPECT_EQ(outputFrames.front(), 1);
  EXPECT_EQ(outputFrames.back(), 50);
  EXPECT_EQ(outputFormat, AV_PIX_FMT_YUV420P);
  for (double m : MeanLuma(out)) EXPECT_LT(m, 24);
}

TEST_F(VideoHooks, PreviewBitmapsComeAtMostOncePerInterval) {
  std::vector<int> frames;
  int width = 0;
  Convert("s=320x240\nvcodec=mpeg4\nan=1", Out("preview.avi"), [&](TCustomFFmpeg& AJob) {
    AJob.PreviewInterval = 0;
    AJob.SetPostHooks({phBitmap});
    AJob.SetOnPreviewBitmap([&](TObject*, TBitmap* ABitmap, int AFrame, std::int64_t) {
      frames.push_back(AFrame);
      width = ABitmap->Width();
    });
  });
  EXPECT_EQ(frames.size(), 50u);
  EXPECT_EQ(width, 320);

  // An interval longer than the conversion: the first picture only.
  frames.clear();
  Convert("vcodec=mpeg4\nan=1", Out("preview2.avi"), [&](TCustomFFmpeg& AJob) {
    AJob.PreviewInterval = 3600 * 1000000LL;
    AJob.SetPostHooks({phBitmap});
    AJob.SetOnPreviewBitmap(
        [&](TObject*, TBitmap*, int AFrame, std::int64_t) { frames.push_back(AFrame); });
  });
  EXPECT_EQ(frames, std::vector<int>{1});
}

TEST_F(VideoHooks, ThePreviewWindowShowsPicturesUntilTheUserClosesIt) {
  TFakePreviewWindows windows;
  windows.CloseAfter = 3;
  SetPreviewWindows(&windows);
  Convert("s=320x240\nvcodec=mpeg4\nan=1", Out("window.avi"), [&](TCustomFFmpeg& AJob) {
    AJob.PreviewInterval = 0;
    AJob.SetPostHooks({phPreview});
  });
  EXPECT_EQ(windows.Created, 1);
  EXPECT_EQ(windows.ClientWidth, 320);
  EXPECT_EQ(windows.ClientHeight, 240);
  // Closed after the third picture: no fourth paint, and the window is gone.
  ASSERT_EQ(windows.Captions.size(), 3u);
  EXPECT_EQ(windows.Captions[0], "00:00:00.000");
  EXPECT_EQ(windows.Captions[2], "00:00:00.080");
  EXPECT_FALSE(Job->PostHooks().Contains(phPreview));
  EXPECT_EQ(windows.Destroyed, 1);

  // Without a desktop no window can be shown: the preview goes off, the conversion goes on.
  SetPreviewWindows(nullptr);
  Convert("vcodec=mpeg4\nan=1", Out("nowindow.avi"),
          [&](TCustomFFmpeg& AJob) { AJob.SetPostHooks({phPreview}); });
  EXPECT_TRUE(Job->PostHooks().Empty());
}

TEST_F(VideoHooks, TakingThePreviewAwayClosesItsWindow) {
  TFakePreviewWindows windows;
  SetPreviewWindows(&windows);
  Convert("vcodec=mpeg4\nan=1", Out("switch.avi"), [&](TCustomFFmpeg& AJob) {
    AJob.SetPostHooks({phPreview});
    AJob.PreviewInterval = 0;
    // After the fifth picture the user switches the preview off from a hook.
    AJob.SetOnOutputFrameHook(
        [&](TObject*, TPicture*, AVPixelFormat, int AFrame, int, int, std::int64_t) {
          if (AFrame == 6) AJob.SetPostHooks({});
        });
  });
  EXPECT_EQ(windows.Captions.size(), 5u);
  EXPECT_EQ(windows.Destroyed, 1);
}

TEST_F(VideoHooks, AStreamCopyRefusesEveryUseOfDecodedPictures) {
  struct TCase {
    std::function<void(TCustomFFmpeg&)> Connect;
    const char* Message;
  };
  const auto videoHook = [](TObject*, TBitmap*, int, std::int64_t, bool&, bool&) {};
  const auto frameHook = [](TObject*, TPicture*, AVPixelFormat, int, int, int, std::int64_t) {};
  const TCase cases[] = {
      {[&](TCustomFFmpeg& j) { j.SetOnOutputVideoHook(videoHook); },
       "-vcodec copy and VideoHook are incompatible (frames are not decoded)"},
      {[&](TCustomFFmpeg& j) { j.SetOnInputFrameHook(frameHook); },
       "-vcodec copy and FrameHook are incompatible (frames are not decoded)"},
      {[](TCustomFFmpeg& j) { j.SetPostHooks({phBitmap}); },
       "-vcodec copy and PostHooks are incompatible (frames are not decoded)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Message);
    Job = std::make_unique<TCustomFFmpeg>(2);
    AddInputs({fxAviMpeg4Mp3});
    Job->SetExtOption("vcodec", "copy");
    Job->SetExtOption("an", "1");
    ASSERT_GE(Job->add_output_file(Out("copy.avi"), false), 0) << Job->LastErrMsg();
    c.Connect(*Job);
    Job->StartConvert(false);
    EXPECT_TRUE(Job->FatalException());
    EXPECT_EQ(Job->FatalMessage(), c.Message);
  }
}

}  // namespace
