// SPDX-License-Identifier: GPL-3.0-or-later
// Conversions of generated inputs whose outputs were once wrong, each output read back for what
// was wrong: where audio and pictures start, the shape pictures are shown in.
#include <algorithm>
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
  bool Convert(const TCase& ACase, const std::string& AOutput) {
    return ConvertOnThisThread(ACase.Input, ACase.InputOptions, ACase.Options, AOutput);
  }

  void Run(const std::vector<TCase>& ACases) {
    for (const TCase& c : ACases) {
      SCOPED_TRACE(c.What);
      LastOutput = c.Output;
      const std::string out = Out(c.Output);
      const std::size_t before = Lines(llInfo).size();
      const bool converted = Convert(c, out);
      CaseInfo = Lines(llInfo);
      CaseInfo.erase(CaseInfo.begin(), CaseInfo.begin() + before);
      if (converted) c.Check(ReadOutput(out));
    }
  }

  // Whether the case being checked logged a line containing the text at llInfo.
  bool CaseLogged(const std::string& AText) const {
    return std::any_of(CaseInfo.begin(), CaseInfo.end(), [&](const std::string& ALine) {
      return ALine.find(AText) != std::string::npos;
    });
  }

  std::string LastOutput;             // the output of the case being checked
  std::vector<std::string> CaseInfo;  // the llInfo lines it logged
};

// The first picture starts at 0 and the first audio at AAudioStart (before 0 by the encoder's
// priming where the muxer keeps it).
void ExpectStartsAt(const TFileRead& AOut, double AAudioStart) {
  const TStreamRead* video = AOut.First(AVMEDIA_TYPE_VIDEO);
  const TStreamRead* audio = AOut.First(AVMEDIA_TYPE_AUDIO);
  ASSERT_NE(video, nullptr);
  ASSERT_NE(audio, nullptr);
  EXPECT_NEAR(video->First(), 0, 0.0015);
  EXPECT_NEAR(audio->First(), AAudioStart, 0.0015);
}

// The first audio and the first picture start where the input's do: at 0.
void ExpectBothStartAtZero(const TFileRead& AOut) {
  ExpectStartsAt(AOut, 0);
}

void ExpectShownAt(const TFileRead& AOut, double AAspect) {
  const TStreamRead* video = AOut.First(AVMEDIA_TYPE_VIDEO);
  ASSERT_NE(video, nullptr);
  EXPECT_NEAR(video->DisplayAspect, AAspect, 0.01);
}

// How much each row of the first decoded picture differs from the next, on average (0..255):
// about 150 where the fields of the interlaced fixture are woven together.
double CombOfFirstPicture(const std::string& AFile) {
  AVFormatContext* opened = nullptr;
  if (FF.avformat_open_input(&opened, AFile.c_str(), nullptr, nullptr) < 0) return -1;
  const TInputFormatPtr ic(opened);
  FF.avformat_find_stream_info(ic.get(), nullptr);
  int index = 0;
  while (index < static_cast<int>(ic->nb_streams) &&
         ic->streams[index]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
    ++index;
  if (index == static_cast<int>(ic->nb_streams)) return -1;
  const AVCodecParameters* par = ic->streams[index]->codecpar;
  const AVCodec* codec = FF.avcodec_find_decoder(par->codec_id);
  TCodecContextPtr dec(FF.avcodec_alloc_context3(codec));
  if (FF.avcodec_parameters_to_context(dec.get(), par) < 0 ||
      FF.avcodec_open2(dec.get(), codec, nullptr) < 0)
    return -1;
  const TPacketPtr pkt(FF.av_packet_alloc());
  const TFramePtr frame(FF.av_frame_alloc());
  bool got = false;
  while (!got && FF.av_read_frame(ic.get(), pkt.get()) >= 0) {
    if (pkt->stream_index == index && FF.avcodec_send_packet(dec.get(), pkt.get()) >= 0)
      got = FF.avcodec_receive_frame(dec.get(), frame.get()) >= 0;
    FF.av_packet_unref(pkt.get());
  }
  if (!got) return -1;
  double sum = 0;
  int count = 0;
  for (int y = 8; y + 9 < frame->height; ++y)
    for (int x = 8; x + 8 < frame->width; ++x, ++count)
      sum += std::abs(frame->data[0][y * frame->linesize[0] + x] -
                      frame->data[0][(y + 1) * frame->linesize[0] + x]);
  return sum / count;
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

// Pictures and sound start where the input's do, at 0, also after a start time; where a muxer
// takes negative times (MP4) only the encoder's priming of the sound lies before 0. An AVI's
// pictures follow one another without a gap, also in a copy.
TEST_F(RightOutputs, OutputsStartWhereTheInputStarts) {
  // MPEG-PS starts at its muxer's preload: both start there.
  const auto together = [](const TFileRead& AOut) {
    EXPECT_NEAR(AOut.First(AVMEDIA_TYPE_VIDEO)->First(), AOut.Start, 0.0015);
    EXPECT_NEAR(AOut.First(AVMEDIA_TYPE_AUDIO)->First(), AOut.Start, 0.0015);
  };
  const auto noGap = [](const TFileRead& AOut) {
    const TStreamRead* video = AOut.First(AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(video, nullptr);
    ASSERT_GE(video->Pts.size(), 4u);
    const double frame = video->Events[0].End - video->Events[0].Start;
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(video->Pts[i], i * frame, 0.001) << i;
  };
  const double aacPriming = 1024.0 / 44100;
  Run({
      {"MPEG-4 and MP3 in AVI", fxMp4H264Aac, "", "vcodec=mpeg4\nacodec=libmp3lame", "mp3.avi",
       [&](const TFileRead& AOut) {
         ExpectBothStartAtZero(AOut);
         noGap(AOut);
       }},
      {"AAC in Matroska", fxMp4H264Aac, "", "vcodec=mpeg4\nacodec=aac", "aac.mkv",
       ExpectBothStartAtZero},
      {"AC-3 in Matroska", fxMp4H264Aac, "", "vcodec=mpeg4\nacodec=ac3", "ac3.mkv",
       ExpectBothStartAtZero},
      {"WMV", fxMp4H264Aac, "", "vcodec=wmv2\nacodec=wmav2", "wma.wmv", ExpectBothStartAtZero},
      {"FLV", fxMp4H264Aac, "", "vcodec=flv\nacodec=libmp3lame", "mp3.flv", ExpectBothStartAtZero},
      {"MP4", fxMp4H264Aac, "", "vcodec=mpeg4\nacodec=aac", "aac.mp4",
       [&](const TFileRead& AOut) { ExpectStartsAt(AOut, -aacPriming); }},
      {"MPEG-PS", fxMp4H264Aac, "", "vcodec=mpeg1video\nacodec=mp2", "mp2.mpg", together},
      {"AAC in Matroska from 0.5 s", fxMp4H264Aac, "", "ss=0.5\nvcodec=mpeg4\nacodec=aac",
       "ss-aac.mkv", ExpectBothStartAtZero},
      {"PCM in Matroska from 0.5 s", fxMp4H264Aac, "", "ss=0.5\nvcodec=mpeg4\nacodec=pcm_s16le",
       "ss-pcm.mkv", ExpectBothStartAtZero},
      {"AVI copied", fxAviMpeg4Mp3, "", "vcodec=copy\nacodec=copy", "copy.avi",
       [&](const TFileRead& AOut) {
         ExpectBothStartAtZero(AOut);
         noGap(AOut);
       }},
  });
}

// An interlaced source is deinterlaced for a progressive output, and the log says so; given
// "deinterlace=0", or for an output of fields, its pictures stay as they are.
TEST_F(RightOutputs, AnInterlacedSourceIsDeinterlacedForAProgressiveOutput) {
  const auto woven = [this](bool AWoven) {
    return [this, AWoven](const TFileRead& AOut) {
      const TStreamRead* video = AOut.First(AVMEDIA_TYPE_VIDEO);
      ASSERT_NE(video, nullptr);
      const double comb = CombOfFirstPicture(Out(LastOutput));
      if (AWoven) {
        EXPECT_GT(comb, 100);
      } else {
        EXPECT_LT(comb, 60);
        EXPECT_NE(video->FieldOrder, AV_FIELD_TT);
      }
      EXPECT_EQ(CaseLogged("Input stream #0.0 is interlaced"), !AWoven);
    };
  };
  Run({
      {"MPEG-4", fxInterlaced, "", "vcodec=mpeg4", "progressive.avi", woven(false)},
      {"H.264", fxInterlaced, "", "vcodec=libx264", "progressive.mkv", woven(false)},
      {"deinterlace=0", fxInterlaced, "", "vcodec=mpeg4\ndeinterlace=0", "kept.avi", woven(true)},
      {"fields out", fxInterlaced, "", "vcodec=mpeg2video\nflags=+ildct+ilme\nb=4000000",
       "fields.mpg", woven(true)},
  });
}

}  // namespace
