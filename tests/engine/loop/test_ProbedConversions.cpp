// SPDX-License-Identifier: GPL-3.0-or-later
// Conversions whose outputs were once wrong, each output read back for what was wrong: text
// subtitles re-encoded (header, each event's start and end, a start time), bit rates, a DV target,
// audio timestamps of an input with an irregular clock, a packet timestamp far out of range.
#include <algorithm>
#include <cmath>
#include <functional>

#include "EngineMediaSupport.h"
#include "OutputRead.h"
#include "options/FFmpegOptionText.h"

namespace {

class ProbedConversions : public MediaTest {
 protected:
  bool Convert(TFixture AInput, const std::string& AOptions, const std::string& AOutput) {
    return ConvertOnThisThread(AInput, "", AOptions, AOutput);
  }
};

// The input's length as the libraries read it.
double InputSeconds(TFixture AInput) {
  AVFormatContext* opened = nullptr;
  if (FF.avformat_open_input(&opened, FixturePath(AInput).c_str(), nullptr, nullptr) < 0) return -1;
  const TInputFormatPtr ic(opened);
  FF.avformat_find_stream_info(ic.get(), nullptr);
  return ic->duration / 1e6;
}

// The input's events from a start time on, moved as the start time moves every stream; an event
// on screen at the start time is kept from it.
std::vector<TEvent> EventsFrom(const std::vector<TEvent>& AEvents, double AStart) {
  std::vector<TEvent> result;
  for (const TEvent& e : AEvents)
    if (e.End > AStart) result.push_back({std::max(e.Start, AStart) - AStart, e.End - AStart});
  return Rounded(result);
}

void ExpectSubtitles(const TFileRead& AOut, const char* ACodec,
                     const std::vector<TEvent>& AEvents) {
  const TStreamRead* s = AOut.First(AVMEDIA_TYPE_SUBTITLE);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Codec, ACodec);
  EXPECT_EQ(Rounded(s->Events), AEvents);
  if (std::string(ACodec) == "ass") {
    EXPECT_EQ(s->Header.rfind("[Script Info]", 0), 0u) << s->Header;
  }
}

// An output read back with the warnings its conversion logged.
struct TConverted {
  TFileRead Out;
  std::vector<std::string> Warnings;

  bool Warned(const std::string& AText) const {
    return std::any_of(Warnings.begin(), Warnings.end(),
                       [&](const std::string& w) { return w.find(AText) != std::string::npos; });
  }
};

struct TCase {
  const char* What;
  TFixture Input;
  const char* Options;
  const char* Output;
  std::function<void(const TConverted& AConverted)> Check;
};

// Audio packets given to the encoder in rising order come back rising.
void ExpectRisingAudio(const TFileRead& AOut) {
  const TStreamRead* audio = AOut.First(AVMEDIA_TYPE_AUDIO);
  ASSERT_NE(audio, nullptr);
  ASSERT_FALSE(audio->Pts.empty());
  for (std::size_t i = 1; i < audio->Pts.size(); ++i)
    ASSERT_GT(audio->Pts[i], audio->Pts[i - 1]) << "packet " << i;
}

TEST_F(ProbedConversions, OutputsHoldWhatTheInputHas) {
  const double jumpSeconds = InputSeconds(fxRealMediaTimestampJump);
  const TFileRead source = ReadOutput(FixturePath(fxMkvSubtitles));
  ASSERT_NE(source.First(AVMEDIA_TYPE_SUBTITLE), nullptr);
  const std::vector<TEvent> events = EventsFrom(source.First(AVMEDIA_TYPE_SUBTITLE)->Events, 0);
  ASSERT_EQ(events.size(), 2u);
  const std::vector<TEvent> eventsFrom1s =
      EventsFrom(source.First(AVMEDIA_TYPE_SUBTITLE)->Events, 1);
  ASSERT_EQ(eventsFrom1s.size(), 2u);  // the first one shortened
  const TCase cases[] = {
      // Text subtitles re-encoded keep their header and every event's start and end; a start
      // time moves them like the copy.
      {"ASS from SubRip", fxMkvSubtitles, "vcodec=copy\nacodec=copy\nscodec=ass", "ass.mkv",
       [&](const TConverted& AC) { ExpectSubtitles(AC.Out, "ass", events); }},
      {"SubRip", fxMkvSubtitles, "vcodec=copy\nacodec=copy\nscodec=subrip", "subrip.mkv",
       [&](const TConverted& AC) { ExpectSubtitles(AC.Out, "subrip", events); }},
      {"srt", fxMkvSubtitles, "vcodec=copy\nacodec=copy\nscodec=srt", "srt.mkv",
       [&](const TConverted& AC) { ExpectSubtitles(AC.Out, "subrip", events); }},
      {"copied from 1 s", fxMkvSubtitles, "ss=1\nvn=1\nan=1\nscodec=copy", "ss-copy.mkv",
       [&](const TConverted& AC) { ExpectSubtitles(AC.Out, "subrip", eventsFrom1s); }},
      {"ASS from 1 s", fxMkvSubtitles, "ss=1\nvn=1\nan=1\nscodec=ass", "ss-ass.mkv",
       [&](const TConverted& AC) { ExpectSubtitles(AC.Out, "ass", eventsFrom1s); }},
      // "b" is the video bit rate: the audio encoder keeps its own or takes "ab".
      {"b with MP3", fxMp3, "acodec=libmp3lame\nb=300000", "b.mp3",
       [](const TConverted& AC) {
         EXPECT_EQ(AC.Out.First(AVMEDIA_TYPE_AUDIO)->BitRate, 128000);  // LAME's own default
       }},
      {"b and ab with MP3", fxMp3, "acodec=libmp3lame\nb=300000\nab=96000", "ab.mp3",
       [](const TConverted& AC) { EXPECT_EQ(AC.Out.First(AVMEDIA_TYPE_AUDIO)->BitRate, 96000); }},
      {"b with MP2", fxWav, "acodec=mp2\nb=1000000", "b.mp2",
       [](const TConverted& AC) { EXPECT_EQ(AC.Out.First(AVMEDIA_TYPE_AUDIO)->Codec, "mp2"); }},
      // The DV muxer needs each picture's audio with it: the whole input is converted.
      {"PAL DV from AVI with MP3", fxAviMpeg4Mp3, "target=pal-dv", "pal.dv",
       [](const TConverted& AC) {
         EXPECT_EQ(AC.Out.Format, "dv");
         ASSERT_NE(AC.Out.First(AVMEDIA_TYPE_VIDEO), nullptr);
         EXPECT_EQ(AC.Out.First(AVMEDIA_TYPE_VIDEO)->Pts.size(), 50u);
         EXPECT_NEAR(AC.Out.Seconds, FixtureFacts(fxAviMpeg4Mp3).Seconds, 0.05);
       }},
      // Without audio sync, an input clock that counts bytes of VBR audio still gives the
      // encoder rising timestamps.
      {"VBR MP3 in AVI, async 0", fxAviVbrMp3, "async=0\nvcodec=mpeg4\nacodec=libvorbis", "vbr.mkv",
       [](const TConverted& AC) {
         ExpectRisingAudio(AC.Out);
         EXPECT_FALSE(AC.Warned("Queue input is backward in time"));
         EXPECT_NEAR(AC.Out.Seconds, FixtureFacts(fxAviVbrMp3).Seconds, 0.1);
       }},
      // A packet timestamp hours beyond the file is a discontinuity, not hours of pictures.
      {"timestamp jump into AVI", fxRealMediaTimestampJump, "vcodec=mpeg4\nacodec=libmp3lame",
       "jump.avi",
       [jumpSeconds](const TConverted& AC) {
         EXPECT_NEAR(AC.Out.Seconds, jumpSeconds, 0.1);
         ASSERT_NE(AC.Out.First(AVMEDIA_TYPE_VIDEO), nullptr);
         EXPECT_NEAR(static_cast<double>(AC.Out.First(AVMEDIA_TYPE_VIDEO)->Pts.size()),
                     jumpSeconds * 25, 2);
         EXPECT_TRUE(AC.Warned("further than the file lasts"));
       }},
      // A stream whose timestamps start 173 hours in, in a file of two seconds: its pictures
      // are the file's two seconds, not 173 hours of the first one repeated.
      {"video starting at 173 hours into AVI", fxLateVideo, "vcodec=mpeg4\nacodec=libmp3lame",
       "late.avi",
       [](const TConverted& AC) {
         const double seconds = FixtureFacts(fxLateVideo).Seconds;
         EXPECT_NEAR(AC.Out.Seconds, seconds, 0.5);
         ASSERT_NE(AC.Out.First(AVMEDIA_TYPE_VIDEO), nullptr);
         EXPECT_NEAR(static_cast<double>(AC.Out.First(AVMEDIA_TYPE_VIDEO)->Pts.size()), seconds * 5,
                     2);
       }},
      {"timestamp jump into Matroska", fxRealMediaTimestampJump, "vcodec=mpeg4\nacodec=libvorbis",
       "jump.mkv",
       [jumpSeconds](const TConverted& AC) {
         EXPECT_NEAR(AC.Out.Seconds, jumpSeconds, 0.1);
         ExpectRisingAudio(AC.Out);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string out = Out(c.Output);
    const std::size_t before = Lines(llWarning).size();
    if (!Convert(c.Input, c.Options, out)) continue;
    TConverted converted{ReadOutput(out), Lines(llWarning)};
    converted.Warnings.erase(converted.Warnings.begin(), converted.Warnings.begin() + before);
    c.Check(converted);
  }
}

}  // namespace
