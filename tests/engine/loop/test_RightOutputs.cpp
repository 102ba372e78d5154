// SPDX-License-Identifier: GPL-3.0-or-later
// Conversions of generated inputs whose outputs were once wrong, each output read back for what
// was wrong: where audio and pictures start, the shape pictures are shown in.
#include <cmath>
#include <functional>

#include "EngineMediaSupport.h"
#include "OutputRead.h"
#include "options/FFmpegOptionText.h"

namespace {

struct TCase {
  const char* What;
  TFixture Input;
  const char* InputOptions;  // option lines applied before the input is added
  const char* Options;       // the output's option lines
  const char* Output;
  std::function<void(const TFileRead& AOut)> Check;
};

class RightOutputs : public MediaTest {
 protected:
  // Runs one job on this thread. False with a test failure when it could not be set up or failed.
  bool Convert(const TCase& ACase, const std::string& AOutput) {
    Job = std::make_unique<TCustomFFmpeg>(4);
    const auto set = [this](const std::string& n, const std::string& v) {
      Job->SetExtOption(n, v);
    };
    ApplyOptionLines(ACase.InputOptions, true, set);
    if (!Job->add_input_file(FixturePath(ACase.Input))) {
      ADD_FAILURE() << Job->LastErrMsg();
      return false;
    }
    ApplyOptionLines(ACase.Options, true, set);
    if (Job->add_output_file(AOutput, false) < 0) {
      ADD_FAILURE() << Job->LastErrMsg();
      return false;
    }
    Job->StartConvert(false);
    EXPECT_FALSE(Job->FatalException()) << Job->FatalMessage();
    return !Job->FatalException();
  }

  void Run(const std::vector<TCase>& ACases) {
    for (const TCase& c : ACases) {
      SCOPED_TRACE(c.What);
      const std::string out = Out(c.Output);
      if (Convert(c, out)) c.Check(ReadOutput(out));
    }
  }
};

// The first audio and the first picture start where the input's do: at 0.
void ExpectBothStartAtZero(const TFileRead& AOut) {
  const TStreamRead* video = AOut.First(AVMEDIA_TYPE_VIDEO);
  const TStreamRead* audio = AOut.First(AVMEDIA_TYPE_AUDIO);
  ASSERT_NE(video, nullptr);
  ASSERT_NE(audio, nullptr);
  EXPECT_NEAR(video->First(), 0, 0.0015);
  EXPECT_NEAR(audio->First(), 0, 0.0015);
}

void ExpectShownAt(const TFileRead& AOut, double AAspect) {
  const TStreamRead* video = AOut.First(AVMEDIA_TYPE_VIDEO);
  ASSERT_NE(video, nullptr);
  EXPECT_NEAR(video->DisplayAspect, AAspect, 0.01);
}

// Decoders that work on several frames at once (FLAC with frame threads) hand out their first
// samples only after later packets: the samples keep their own time.
TEST_F(RightOutputs, AudioStartsWithThePicturesForEveryThreadCount) {
  std::vector<TCase> cases;
  for (const char* threads : {"threads=1", "threads=2", "threads=3", "threads=4", "threads=8"})
    cases.push_back({threads, fxMkvFlac, threads, "vcodec=mpeg4\nacodec=pcm_s16le", "flac.mkv",
                     ExpectBothStartAtZero});
  Run(cases);
}

// Pixels of 64:45 (720x576 shown 16:9) keep their shape without an aspect asked, also at
// another size; an output that keeps no pixel aspect shows them square at their display width.
TEST_F(RightOutputs, PicturesKeepTheShapeTheyAreShownIn) {
  const double wide = 16.0 / 9;
  Run({
      {"MPEG-4 in AVI", fxAnamorphic, "", "vcodec=mpeg4", "mpeg4.avi",
       [&](const TFileRead& AOut) { ExpectShownAt(AOut, wide); }},
      {"H.264 in Matroska", fxAnamorphic, "", "vcodec=libx264", "h264.mkv",
       [&](const TFileRead& AOut) { ExpectShownAt(AOut, wide); }},
      {"MPEG-4 at 320x240", fxAnamorphic, "", "vcodec=mpeg4\ns=320x240", "small.mp4",
       [&](const TFileRead& AOut) { ExpectShownAt(AOut, wide); }},
      {"through a filter chain", fxAnamorphic, "", "vcodec=mpeg4\ns=320x240\nvf=hflip",
       "filtered.mkv", [&](const TFileRead& AOut) { ExpectShownAt(AOut, wide); }},
      {"Sorenson H.263 in FLV", fxAnamorphic, "", "vcodec=flv\nacodec=libmp3lame\nar=44100",
       "sorenson.flv",
       [&](const TFileRead& AOut) {
         ExpectShownAt(AOut, wide);
         EXPECT_EQ(AOut.First(AVMEDIA_TYPE_VIDEO)->Width, 1024);
       }},
      // An aspect asked for is the output's.
      {"aspect 4:3 asked", fxAnamorphic, "", "vcodec=mpeg4\naspect=4:3", "asked.avi",
       [&](const TFileRead& AOut) { ExpectShownAt(AOut, 4.0 / 3); }},
      // Square pixels at another shape: shown in the source's shape.
      {"square 16:9 at 320x240", fxMp4H264Aac640x360, "", "vcodec=mpeg4\ns=320x240", "square.mp4",
       [&](const TFileRead& AOut) { ExpectShownAt(AOut, wide); }},
  });
}

}  // namespace
