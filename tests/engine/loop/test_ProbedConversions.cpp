// SPDX-License-Identifier: GPL-3.0-or-later
// Conversions whose outputs were once wrong, each output read back for what was wrong: text
// subtitles re-encoded (header, each event's start and end, a start time), bit rates, a DV target,
// audio timestamps of an input with an irregular clock, a packet timestamp far out of range; the
// sound of every path through the audio output decoded again.
#include <algorithm>
#include <cmath>
#include <functional>

#include "EngineMediaSupport.h"
#include "FFDecode.h"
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

// The sound of a file decoded by the probe at the file's own rate and channels, interleaved.
struct TSound {
  int Rate = 0, Channels = 0;
  std::vector<std::int16_t> Samples;

  std::size_t Length() const { return Channels ? Samples.size() / Channels : 0; }
  std::int16_t At(std::size_t ASample, int AChannel) const {
    return Samples[ASample * Channels + AChannel];
  }
  // Seconds before the first sample of channel AChannel louder than a tenth of the tone.
  double Lead(int AChannel) const {
    for (std::size_t i = 0; i < Length(); ++i)
      if (std::abs(At(i, AChannel)) > 1000) return static_cast<double>(i) / Rate;
    return -1;
  }
  // Root mean square of channel AChannel from ASeconds on.
  double Rms(int AChannel, double ASeconds) const {
    double sum = 0;
    const auto first = static_cast<std::size_t>(ASeconds * Rate);
    for (std::size_t i = first; i < Length(); ++i)
      sum += static_cast<double>(At(i, AChannel)) * At(i, AChannel);
    return Length() > first ? std::sqrt(sum / static_cast<double>(Length() - first)) : 0;
  }
  // Root mean square of the difference of the first two channels.
  double Difference() const {
    double sum = 0;
    for (std::size_t i = 0; i < Length(); ++i) {
      const double d = At(i, 0) - At(i, 1);
      sum += d * d;
    }
    return Length() ? std::sqrt(sum / static_cast<double>(Length())) : 0;
  }
};

TSound ReadSound(const std::string& AFile) {
  TSound sound;
  TFFDecoder probe;
  if (!probe.LoadFile(AFile)) {
    ADD_FAILURE() << probe.LastErrMsg();
    return sound;
  }
  sound.Rate = probe.FirstAudioStreamInfo().SampleRate;
  sound.Channels = probe.FirstAudioStreamInfo().Channels;
  probe.SetDesireAudioChannels(sound.Channels);
  probe.SetDesireAudioSampleRate(sound.Rate);
  while (probe.DecodeAudio()) {
    const auto* first = reinterpret_cast<const std::int16_t*>(probe.WaveInfo().Buffer);
    sound.Samples.insert(sound.Samples.end(), first, first + probe.WaveInfo().Size / 2);
  }
  return sound;
}

// Every way through the audio output: planar and packed decoders, the converter, the resampler,
// none of them, a volume, silence before a late start, samples cut off before a start time. The
// sources' tone is the same in every channel at a third of full scale, so a channel scaled,
// padded or cut apart from the others shows as channels that differ, a wrong level or a wrong
// start.
TEST_F(ProbedConversions, SoundKeepsItsLevelChannelsAndPlace) {
  const struct {
    const char* What;
    TFixture Input;
    const char* InputOptions;
    const char* Options;
    const char* Output;
    int Rate, Channels;
    double Level;    // of the tone, against the source's
    double Lead;     // seconds of silence before it
    double Seconds;  // of the output
  } cases[] = {
      {"planar AAC converted to packed s16", fxMp4H264Aac, "", "vn=1\nacodec=pcm_s16le", "aac.wav",
       44100, 2, 1, 0, 2},
      {"and its volume doubled", fxMp4H264Aac, "", "vn=1\nacodec=pcm_s16le\nvol=512", "aac-vol.wav",
       44100, 2, 2, 0, 2},
      {"planar AAC into a planar encoder, no converter", fxMp4H264Aac, "",
       "vn=1\nacodec=aac\nvol=512", "aac-vol.mkv", 44100, 2, 2, 0, 2},
      {"planar AC-3 resampled to 44.1 kHz", fxRealMediaRv10Ac3, "",
       "vn=1\nacodec=pcm_s16le\nar=44100", "ac3.wav", 44100, 2, 1, 0, 2},
      {"stereo mixed down to mono", fxMp3, "", "acodec=pcm_s16le\nac=1", "mono.wav", 44100, 1, 1, 0,
       2},
      {"packed mono spread over two channels", fxWav, "", "acodec=mp2\nac=2\nar=44100", "wav.mp2",
       44100, 2, std::sqrt(0.5), 0, 1},
      {"silence before a late start", fxMp3, "itsoffset=0.5", "acodec=pcm_s16le\nasync=1",
       "late.wav", 44100, 2, 1, 0.5, 2.5},
      {"silence before a late start, resampled", fxMp3, "itsoffset=0.5",
       "acodec=pcm_s16le\nasync=1\nar=22050", "late-22k.wav", 22050, 2, 1, 0.5, 2.5},
      {"silence before a late start, planar encoder", fxMp3, "itsoffset=0.5",
       "acodec=libvorbis\nasync=1", "late.ogg", 44100, 2, 1, 0.5, 2.5},
      {"samples before the start time cut off", fxMp3, "", "acodec=pcm_s16le\nss=0.3", "cut.wav",
       44100, 2, 1, 0, 1.7},
      {"samples before the sync clock dropped", fxMp3, "itsoffset=-0.3",
       "acodec=pcm_s16le\nasync=1", "dropped.wav", 44100, 2, 1, 0, 1.7},
  };
  const double tone = 0.3 * 32767 / std::sqrt(2.0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string out = Out(c.Output);
    if (!ConvertOnThisThread(c.Input, c.InputOptions, c.Options, out)) continue;
    const TSound sound = ReadSound(out);
    ASSERT_EQ(sound.Rate, c.Rate);
    ASSERT_EQ(sound.Channels, c.Channels);
    EXPECT_NEAR(static_cast<double>(sound.Length()) / sound.Rate, c.Seconds, 0.08);
    for (int channel = 0; channel < c.Channels; ++channel) {
      SCOPED_TRACE(channel);
      EXPECT_NEAR(sound.Lead(channel), c.Lead, 0.03);
      EXPECT_NEAR(sound.Rms(channel, c.Lead + 0.1), c.Level * tone, 0.07 * c.Level * tone);
    }
    if (c.Channels == 2) {
      EXPECT_LT(sound.Difference(), 0.02 * tone);
    }
  }
}

// The audio hook sees each chunk interleaved in the packed form of the decoder's format, from
// planar decoders too, before the volume.
TEST_F(ProbedConversions, TheAudioHookSeesInterleavedSamples) {
  for (const TFixture input : {fxMp4H264Aac, fxWav}) {
    const TFixtureFacts& facts = FixtureFacts(input);
    SCOPED_TRACE(facts.FileName);
    std::vector<float> samples;  // interleaved, full scale 1
    AVSampleFormat format = AV_SAMPLE_FMT_NONE;
    int channels = 0;
    Job = std::make_unique<TCustomFFmpeg>(4);
    Job->SetOnAudioHook([&](TObject*, std::int64_t, const std::uint8_t* ASample, int ASize, int,
                            int AChannels, AVSampleFormat AFormat) {
      format = AFormat;
      channels = AChannels;
      if (AFormat == AV_SAMPLE_FMT_FLT) {
        const auto* f = reinterpret_cast<const float*>(ASample);
        samples.insert(samples.end(), f, f + ASize / 4);
      } else if (AFormat == AV_SAMPLE_FMT_S16) {
        const auto* s = reinterpret_cast<const std::int16_t*>(ASample);
        for (int i = 0; i < ASize / 2; ++i) samples.push_back(s[i] / 32767.0f);
      }
    });
    ASSERT_TRUE(Job->add_input_file(FixturePath(input))) << Job->LastErrMsg();
    ApplyOptionLines(
        "vn=1\nacodec=pcm_s16le\nvol=512", true,
        [this](const std::string& n, const std::string& v) { Job->SetExtOption(n, v); });
    ASSERT_GE(Job->add_output_file(Out("hook.wav"), false), 0) << Job->LastErrMsg();
    Job->StartConvert(false);
    ASSERT_FALSE(Job->FatalException()) << Job->FatalMessage();
    EXPECT_EQ(format, input == fxWav ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLT);
    ASSERT_EQ(channels, facts.Channels);
    const std::size_t length = samples.size() / channels;
    EXPECT_NEAR(static_cast<double>(length) / facts.SampleRate, facts.Seconds, 0.05);
    double sum = 0, difference = 0;
    for (std::size_t i = 0; i < length; ++i) {
      sum += samples[i * channels] * samples[i * channels];
      const double d = samples[i * channels] - samples[i * channels + channels - 1];
      difference += d * d;
    }
    const double tone = 0.3 / std::sqrt(2.0);
    EXPECT_NEAR(std::sqrt(sum / length), tone, 0.07 * tone);  // the volume comes after
    EXPECT_LT(std::sqrt(difference / length), 0.01 * tone);
  }
}

}  // namespace
